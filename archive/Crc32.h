// CRC-32 as the ZIP format uses it: reflected polynomial EDB88320, register preset to
// FFFFFFFF, complemented at the end.
#pragma once

#include <cstdint>

namespace archive {

// The standard byte-wise table for the reflected polynomial.
extern const uint32_t Crc32Table[256];

inline constexpr uint32_t kCrc32Preset = 0xFFFFFFFFu;

// Folds n bytes into the register crc, in order; n of 0 or less does nothing. Start from
// kCrc32Preset and complement the register at the end to get the checksum.
void UpdateCrc32(uint32_t& crc, const void* data, int32_t n);

}  // namespace archive
