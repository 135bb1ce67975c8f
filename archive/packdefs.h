// Declarations shared by the archive reader's units.
#pragma once

#include <cstdint>

namespace archive {

// "PK\5\6": the end-of-central-directory record.
inline constexpr uint8_t EndOfDirSignature[4] = {'P', 'K', 5, 6};

// Little-endian fields, read byte by byte so that no alignment or host order matters.
inline uint16_t ReadLe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline bool HasSignature(const uint8_t* p, const uint8_t (&signature)[4]) {
  return p[0] == signature[0] && p[1] == signature[1] && p[2] == signature[2] &&
         p[3] == signature[3];
}

}  // namespace archive
