#include "archive/Crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace archive {
namespace {

// Slicing by eight: Slices[k][b] is the register contribution of byte b followed by k zero
// bytes, so eight bytes fold in with eight independent lookups, one per byte.
using SliceTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr SliceTables MakeSlices() {
  SliceTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (int k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
  return t;
}

constexpr SliceTables kSlices = MakeSlices();

uint32_t LoadLittle32(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  } else {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
}

}  // namespace

const uint32_t Crc32Table[256] = {
#define R(i) kSlices[0][i], kSlices[0][i + 1], kSlices[0][i + 2], kSlices[0][i + 3]
#define R16(i) R(i), R(i + 4), R(i + 8), R(i + 12)
    R16(0),   R16(16),  R16(32),  R16(48),  R16(64),  R16(80),  R16(96),  R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240),
#undef R16
#undef R
};

void UpdateCrc32(uint32_t& crc, const void* data, int32_t n) {
  auto* p = static_cast<const uint8_t*>(data);
  uint32_t c = crc;
  for (; n >= 8; n -= 8, p += 8) {
    const uint32_t lo = LoadLittle32(p) ^ c;
    const uint32_t hi = LoadLittle32(p + 4);
    c = kSlices[7][lo & 0xFF] ^ kSlices[6][(lo >> 8) & 0xFF] ^ kSlices[5][(lo >> 16) & 0xFF] ^
        kSlices[4][lo >> 24] ^ kSlices[3][hi & 0xFF] ^ kSlices[2][(hi >> 8) & 0xFF] ^
        kSlices[1][(hi >> 16) & 0xFF] ^ kSlices[0][hi >> 24];
  }
  for (; n > 0; --n, ++p) c = Crc32Table[(c ^ *p) & 0xFF] ^ (c >> 8);
  crc = c;
}

}  // namespace archive
