#include "archive/Crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace archive {
namespace {

// Slicing by sixteen: Slices[k][b] is the register contribution of byte b followed by k
// zero bytes, so sixteen bytes fold in with sixteen independent lookups, one per byte.
constexpr int kSlices16 = 16;
using SliceTables = std::array<std::array<uint32_t, 256>, kSlices16>;

constexpr SliceTables MakeSlices() {
  SliceTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (int k = 1; k < kSlices16; ++k)
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
  return t;
}

constexpr SliceTables kSlices = MakeSlices();

uint64_t LoadLittle64(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  } else {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
  }
}

// The contribution of the eight bytes in x (first byte lowest), the last of them followed
// by `after` zero bytes.
inline uint32_t Fold8(uint64_t x, int after) {
  const auto& t = kSlices;
  return t[after + 7][x & 0xFF] ^ t[after + 6][(x >> 8) & 0xFF] ^ t[after + 5][(x >> 16) & 0xFF] ^
         t[after + 4][(x >> 24) & 0xFF] ^ t[after + 3][(x >> 32) & 0xFF] ^
         t[after + 2][(x >> 40) & 0xFF] ^ t[after + 1][(x >> 48) & 0xFF] ^ t[after][x >> 56];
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
  for (; n >= 16; n -= 16, p += 16) c = Fold8(LoadLittle64(p) ^ c, 8) ^ Fold8(LoadLittle64(p + 8), 0);
  for (; n > 0; --n, ++p) c = Crc32Table[(c ^ *p) & 0xFF] ^ (c >> 8);
  crc = c;
}

}  // namespace archive
