#include "archive/Crc32.h"

#include <array>

namespace archive {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

const uint32_t Crc32Table[256] = {
#define R(i) kTable[i], kTable[i + 1], kTable[i + 2], kTable[i + 3]
#define R16(i) R(i), R(i + 4), R(i + 8), R(i + 12)
    R16(0),   R16(16),  R16(32),  R16(48),  R16(64),  R16(80),  R16(96),  R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240),
#undef R16
#undef R
};

void UpdateCrc32(uint32_t& crc, const void* data, int32_t n) {
  auto* p = static_cast<const uint8_t*>(data);
  uint32_t c = crc;
  for (int32_t i = 0; i < n; ++i) c = Crc32Table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  crc = c;
}

}  // namespace archive
