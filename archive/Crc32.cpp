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

// The sixteen bytes at p folded into the register c.
inline uint32_t Fold16(uint32_t c, const uint8_t* p) {
  return Fold8(LoadLittle64(p) ^ c, 8) ^ Fold8(LoadLittle64(p + 8), 0);
}

// A lone register chain waits on its own lookups, so a block of three lanes runs three
// chains side by side. The register is linear: the second and third chains start from 0
// and are joined afterwards, as reg(A B) = reg(A) times x^(8 |B|) mod P, xor chain(B).
constexpr int32_t kLane = 512;
static_assert(kLane % 16 == 0);

// a times b mod P, both in the register's reflected order (bit 31 is x^0).
constexpr uint32_t MultiplyModP(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t m = 0x80000000u; m != 0; m >>= 1) {
    if (a & m) product ^= b;
    b = (b & 1) ? 0xEDB88320u ^ (b >> 1) : b >> 1;
  }
  return product;
}

// x^(8 n) mod P: the register's factor for n bytes.
constexpr uint32_t BytesFactor(int32_t n) {
  uint32_t power = 0x00800000u;  // x^8
  uint32_t factor = 0x80000000u;  // 1
  for (; n > 0; n >>= 1, power = MultiplyModP(power, power))
    if (n & 1) factor = MultiplyModP(factor, power);
  return factor;
}

// kLaneShift[k][b]: byte b at byte k of the register, times x^(8 kLane) mod P.
using ShiftTables = std::array<std::array<uint32_t, 256>, 4>;
constexpr ShiftTables MakeLaneShift() {
  ShiftTables t{};
  const uint32_t factor = BytesFactor(kLane);
  for (int k = 0; k < 4; ++k)
    for (uint32_t b = 0; b < 256; ++b) t[k][b] = MultiplyModP(b << (8 * k), factor);
  return t;
}
constexpr ShiftTables kLaneShift = MakeLaneShift();

inline uint32_t ShiftOverLane(uint32_t c) {
  return kLaneShift[0][c & 0xFF] ^ kLaneShift[1][(c >> 8) & 0xFF] ^
         kLaneShift[2][(c >> 16) & 0xFF] ^ kLaneShift[3][c >> 24];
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
  for (; n >= 3 * kLane; n -= 3 * kLane, p += 3 * kLane) {
    uint32_t b = 0, d = 0;
    for (int32_t i = 0; i < kLane; i += 16) {
      c = Fold16(c, p + i);
      b = Fold16(b, p + kLane + i);
      d = Fold16(d, p + 2 * kLane + i);
    }
    c = ShiftOverLane(ShiftOverLane(c) ^ b) ^ d;
  }
  for (; n >= 16; n -= 16, p += 16) c = Fold16(c, p);
  for (; n > 0; --n, ++p) c = Crc32Table[(c ^ *p) & 0xFF] ^ (c >> 8);
  crc = c;
}

}  // namespace archive
