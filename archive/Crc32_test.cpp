/*
 * Checks UpdateCrc32 and Crc32Table against known check values and a few table entries. It also
 * checks that lengths of 0 or less leave the register alone and that feeding data in pieces gives
 * the checksum of the whole. Finally it compares against a bit-by-bit CRC from the test support at
 * sizes around 1536 bytes, where three 512-byte chains start.
 */
#include "archive/Crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ZipWriter.h"

using archive::UpdateCrc32;

namespace {

// Presets, folds and complements, giving the finished checksum; no bytes give 0, the complement of
// the preset.
uint32_t Crc(const void* data, int32_t n) {
  uint32_t c = archive::kCrc32Preset;
  UpdateCrc32(c, data, n);
  return ~c;
}

}  // namespace

TEST(Crc32, PublishedCheckValues) {
  struct Case {
    std::string input;
    uint32_t crc;
  } cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Crc(c.input.data(), static_cast<int32_t>(c.input.size())), c.crc) << c.input;
}

TEST(Crc32, TableIsTheReflectedPolynomialTable) {
  EXPECT_EQ(archive::Crc32Table[0], 0u);
  EXPECT_EQ(archive::Crc32Table[1], 0x77073096u);
  EXPECT_EQ(archive::Crc32Table[128], 0xEDB88320u);
  EXPECT_EQ(archive::Crc32Table[255], 0x2D02EF8Du);
}

TEST(Crc32, NonPositiveLengthChangesNothing) {
  uint32_t c = 0x12345678u;
  UpdateCrc32(c, "abc", 0);
  UpdateCrc32(c, "abc", -5);
  EXPECT_EQ(c, 0x12345678u);
}

TEST(Crc32, PiecesEqualTheWhole) {
  std::vector<uint8_t> block(1 << 20);
  uint32_t x = 1;
  for (auto& b : block) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  const uint32_t whole = Crc(block.data(), static_cast<int32_t>(block.size()));
  // Pieces of 1 and 7 bytes go only through the byte loop, while each 2048-byte piece runs one
  // three-chain block and then 32 sixteen-byte folds.
  for (size_t piece : {1u, 7u, 2048u, 32768u, 99991u}) {
    uint32_t c = archive::kCrc32Preset;
    for (size_t at = 0; at < block.size(); at += piece) {
      size_t n = std::min(piece, block.size() - at);
      UpdateCrc32(c, block.data() + at, static_cast<int32_t>(n));
    }
    EXPECT_EQ(~c, whole) << "pieces of " << piece;
  }
}

TEST(Crc32, LongBlocksAgreeWithABitwiseCrc) {
  // Around the sizes where the register runs in three chains, with every kind of rest.
  const std::string data = testsupport::PseudoRandomBytes(40000);
  // 1536 is the first size that runs three chains. 1551 leaves 15 bytes for the byte loop after
  // one block, 1552 leaves one sixteen-byte fold, and 4607 gives two blocks and a 1535-byte rest.
  for (size_t n : {1535u, 1536u, 1537u, 1551u, 1552u, 3071u, 3072u, 4607u, 32768u, 40000u})
    EXPECT_EQ(Crc(data.data(), static_cast<int32_t>(n)), testsupport::Crc32Of(data.substr(0, n)))
        << n;
}
