/*
 * Tests BuildDecodeTable through its results, widths and block chains, and by decoding every
 * symbol's code. Built owns each chain, Blocks reads the header sizes, and Walk follows links as a
 * decoder does. CanonicalCodes computes the expected codes independently, so
 * ExpectDecodesEverySymbol can check that each code decodes to its symbol with exactly its length,
 * whatever bits follow. The cases cover fixed literal and distance codes, every result, incomplete
 * codes, very long codes, the end-of-block clamp and random complete codes.
 */
#include "archive/DecodeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace archive;

namespace {

// Owns the built chain so each test frees it, once, since copying is deleted. width goes in as the
// width asked for and comes back as the one to decode with.
struct Built {
  int result = -1;
  int32_t width = 0;
  TDecodeEntry* table = nullptr;
  Built() = default;
  Built(const Built&) = delete;
  ~Built() { FreeDecodeTables(table); }
};

void Build(Built& b, const std::vector<uint16_t>& lengths, uint16_t simple, int32_t width,
           const uint16_t* bases = nullptr, const uint16_t* extra = nullptr) {
  b.width = width;
  b.result = BuildDecodeTable(lengths.data(), static_cast<uint16_t>(lengths.size()), simple,
                              bases, extra, b.table, b.width);
}

// Entry counts of the blocks of a chain, in chain order (headers not counted).
std::vector<unsigned> Blocks(const TDecodeEntry* table) {
  std::vector<unsigned> sizes;
  // Follows the header in front of each block: Value is its entry count, and Next is the first
  // entry of the next block.
  for (; table; table = table[-1].Next) sizes.push_back(table[-1].Value);
  return sizes;
}

// Walks the tables as a decoder does, over a code given first bit lowest; returns the final
// entry (null for an invalid one) and the bits it consumed.
const TDecodeEntry* Walk(const TDecodeEntry* table, int32_t width, uint32_t bits,
                         unsigned& used) {
  used = 0;
  const TDecodeEntry* e = table + (bits & ((1u << width) - 1));
  // Extra above 16 is a link or the invalid mark. A link consumes its parent table's width, held
  // in Bits, and indexes its sub-table with Extra - 16 further bits; the final entry's Bits brings
  // used up to the code length.
  while (e->Extra > EntryLiteral) {
    if (e->Extra == EntryInvalid) return nullptr;
    used += e->Bits;
    bits >>= e->Bits;
    e = e->Next + (bits & ((1u << (e->Extra - 16)) - 1));
  }
  used += e->Bits;
  return e;
}

// The canonical codes of RFC 1951, first bit lowest; 0 length: no code.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint16_t>& lengths) {
  unsigned count[17] = {}, next[17] = {};
  for (auto l : lengths) ++count[l];
  count[0] = 0;
  // next[k] is the first code of length k: the code after the last shorter one, doubled. count[0]
  // is cleared so that absent symbols take no code space; lengths {1, 2, 3, 3} get 0, 10, 110 and
  // 111, then stored reversed.
  for (unsigned k = 1, code = 0; k <= 16; ++k) next[k] = code = (code + count[k - 1]) << 1;
  std::vector<uint32_t> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); ++s) {
    if (!lengths[s]) continue;
    uint32_t c = next[lengths[s]]++, r = 0;
    for (unsigned i = 0; i < lengths[s]; ++i, c >>= 1) r = (r << 1) | (c & 1);
    codes[s] = r;
  }
  return codes;
}

// Every symbol's code decodes to it and consumes exactly its length.
// Symbols whose extra-bit count is 99 decode as invalid.
void ExpectDecodesEverySymbol(const Built& b, const std::vector<uint16_t>& lengths,
                              uint16_t simple, const uint16_t* extra = nullptr) {
  const auto codes = CanonicalCodes(lengths);
  for (size_t s = 0; s < lengths.size(); ++s) {
    if (!lengths[s]) continue;
    // Bits after the code must not matter.
    for (uint32_t tail : {0u, 0xFFFFFFFFu}) {
      unsigned used;
      const uint32_t bits = codes[s] | (lengths[s] < 32 ? tail << lengths[s] : 0);
      const TDecodeEntry* e = Walk(b.table, b.width, bits, used);
      // An ExtraBits value of 99 equals EntryInvalid, so the builder copies it into Extra and
      // those symbols decode as invalid.
      if (s >= simple && extra[s - simple] == EntryInvalid) {
        EXPECT_EQ(e, nullptr) << "symbol " << s;
        continue;
      }
      ASSERT_NE(e, nullptr) << "symbol " << s;
      EXPECT_EQ(used, lengths[s]) << "symbol " << s;
      if (s < simple) {
        EXPECT_EQ(e->Value, s);
        EXPECT_EQ(e->Extra, s < 256 ? EntryLiteral : EntryEndOfBlock);
      }
    }
  }
}

// One entry per length symbol from 257 up; the last two carry 99 extra bits, so symbols 286 and
// 287 decode as invalid.
const uint16_t kLengthBases[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                   35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0, 0};
const uint16_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                   3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};

std::vector<uint16_t> FixedLiteralLengths() {
  std::vector<uint16_t> l(288);
  std::fill(l.begin(), l.begin() + 144, 8);
  std::fill(l.begin() + 144, l.begin() + 256, 9);
  std::fill(l.begin() + 256, l.begin() + 280, 7);
  std::fill(l.begin() + 280, l.end(), 8);
  return l;
}

}  // namespace

// The root has 128 entries from the 7-bit shortest length. The 152 8-bit codes share 76 prefixes
// in 2-entry sub-tables, the 112 9-bit codes share 28 in 4-entry ones, and the 24 7-bit codes take
// the rest. That gives 128 + 152 + 112 entries, plus 105 headers, for 497.
TEST(DecodeTable, FixedLiteralCodeMakes105BlocksOf497Entries) {
  Built b;
  Build(b, FixedLiteralLengths(), 257, 7, kLengthBases, kLengthExtra);
  EXPECT_EQ(b.result, TableComplete);
  EXPECT_EQ(b.width, 7);
  const auto blocks = Blocks(b.table);
  ASSERT_EQ(blocks.size(), 105u);
  EXPECT_EQ(blocks[0], 128u);
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), 2u), 76);
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), 4u), 28);
  unsigned entries = 0;
  for (auto n : blocks) entries += n + 1;
  EXPECT_EQ(entries, 497u);
  ExpectDecodesEverySymbol(b, FixedLiteralLengths(), 257, kLengthExtra);
}

// Thirty 5-bit codes leave 2 of the 32 patterns as fillers, so the result is incomplete: one root
// indexed by the bit-reversed code.
TEST(DecodeTable, FixedDistanceCodeIsOneIncompleteBlock) {
  const std::vector<uint16_t> lengths(30, 5);
  const uint16_t bases[32] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
                              257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145,
                              8193, 12289, 16385, 24577, 0, 0};
  const uint16_t extra[32] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                              7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 99, 99};
  Built b;
  Build(b, lengths, 0, 5, bases, extra);
  EXPECT_EQ(b.result, TableIncomplete);
  EXPECT_EQ(b.width, 5);
  EXPECT_EQ(Blocks(b.table), std::vector<unsigned>{32});
  for (uint32_t code = 0; code < 32; ++code) {
    uint32_t reversed = 0;
    for (int i = 0; i < 5; ++i) reversed |= ((code >> i) & 1) << (4 - i);
    const TDecodeEntry& e = b.table[reversed];
    if (code < 30) {
      EXPECT_EQ(e.Value, bases[code]);
      EXPECT_EQ(e.Extra, extra[code]);
    } else {
      // Filler entries keep the value of the last symbol.
      EXPECT_EQ(e.Extra, EntryInvalid);
      EXPECT_EQ(e.Value, bases[29]);
    }
    EXPECT_EQ(e.Bits, 5);
  }
}

TEST(DecodeTable, Results) {
  // Every case's symbols are below the simple count of 19, so Bases and ExtraBits stay unread. {1,
  // 2, 3, 3, 3} passes the shorter lengths and fails only at the longest, with 3 codes for 2 free.
  // For {15, 0, 0}, the asked 6 is raised to 15.
  struct Case {
    const char* name;
    std::vector<uint16_t> lengths;
    int32_t asked;
    int result;
    int32_t width;
    bool table;
  } cases[] = {
      {"all zero", {0, 0, 0}, 7, TableComplete, 0, false},
      {"length above 16", {1, 17, 1}, 7, TableUnusable, 0, false},
      {"over-subscribed", {1, 1, 1}, 7, TableUnusable, 0, false},
      {"over-subscribed at the longest", {1, 2, 3, 3, 3}, 7, TableUnusable, 0, false},
      {"complete", {1, 2, 3, 3}, 7, TableComplete, 3, true},
      {"incomplete", {2, 2, 2}, 7, TableIncomplete, 2, true},
      {"single 1-bit code", {0, 1}, 7, TableComplete, 1, true},
      {"widened to the shortest", {15, 0, 0}, 6, TableIncomplete, 15, true},
  };
  for (const auto& c : cases) {
    Built b;
    Build(b, c.lengths, 19, c.asked);
    EXPECT_EQ(b.result, c.result) << c.name;
    EXPECT_EQ(b.width, c.width) << c.name;
    EXPECT_EQ(b.table != nullptr, c.table) << c.name;
  }
}

TEST(DecodeTable, SingleOneBitCodeLeavesTheOtherPatternInvalid) {
  Built b;
  // The lone 1-bit code is pattern 0; pattern 1 is the filler, which keeps the value of the last
  // placed symbol.
  Build(b, {0, 0, 1}, 19, 7);
  ASSERT_EQ(b.result, TableComplete);
  EXPECT_EQ(b.table[0].Extra, EntryLiteral);
  EXPECT_EQ(b.table[0].Value, 2);
  EXPECT_EQ(b.table[1].Extra, EntryInvalid);
  EXPECT_EQ(b.table[1].Value, 2);  // what the code-length reader takes when it meets it
}

TEST(DecodeTable, IncompleteCodesBecomeInvalidEntries) {
  // 200 codes of 8 bits leave 56 of the 256 patterns unassigned.
  std::vector<uint16_t> lengths(257, 0);
  std::fill(lengths.begin(), lengths.begin() + 200, 8);
  Built b;
  // The asked 9 is cut to the longest length of 8, so all 256 patterns sit in the root.
  Build(b, lengths, 257, 9, kLengthBases, kLengthExtra);
  EXPECT_EQ(b.result, TableIncomplete);
  EXPECT_EQ(b.width, 8);
  unsigned invalid = 0;
  for (uint32_t i = 0; i < 256; ++i) invalid += b.table[i].Extra == EntryInvalid;
  EXPECT_EQ(invalid, 56u);
  ExpectDecodesEverySymbol(b, lengths, 257, kLengthExtra);
}

TEST(DecodeTable, LongDistanceCodesMakeLargeTables) {
  std::vector<uint16_t> lengths(30, 0);
  // A lone 15-bit code raises the width to 15: one 32768-entry root.
  lengths[3] = 15;
  {
    Built b;
    Build(b, lengths, 30, 6);
    EXPECT_EQ(Blocks(b.table), std::vector<unsigned>{32768});
  }
  // With a 14-bit code the width is 14, and the 15-bit codes fill prefixes 1 to 16383, each in a
  // 2-entry sub-table. 16385 root entries with header, plus 16383 blocks of 3, make 65534.
  lengths[4] = 14;
  Built b;
  Build(b, lengths, 30, 6);
  EXPECT_EQ(b.result, TableIncomplete);
  EXPECT_EQ(b.width, 14);
  const auto blocks = Blocks(b.table);
  ASSERT_EQ(blocks.size(), 16384u);
  unsigned entries = 0;
  for (auto n : blocks) entries += n + 1;
  EXPECT_EQ(entries, 65534u);
}

TEST(DecodeTable, SubTableEndsWhereTheEndOfBlockCodeEnds) {
  // Symbols 0..6 take lengths 1..7; the last 7-bit prefix holds end of block (9 bits), two
  // 10-bit and eight 11-bit codes. Without the clamp the sub-table under that prefix would
  // be 4 bits wide and hold them all; clamped it is 2 bits, ending with the 9-bit code.
  std::vector<uint16_t> lengths(267, 0);
  for (int s = 0; s < 7; ++s) lengths[s] = static_cast<uint16_t>(s + 1);
  lengths[256] = 9;
  lengths[257] = lengths[258] = 10;
  for (int s = 259; s < 267; ++s) lengths[s] = 11;
  const uint16_t* bases = kLengthBases;
  const uint16_t* extra = kLengthExtra;
  Built b;
  Build(b, lengths, 257, 7, bases, extra);
  EXPECT_EQ(b.result, TableComplete);
  EXPECT_EQ(Blocks(b.table), (std::vector<unsigned>{128, 4, 2, 4, 4}));
  ExpectDecodesEverySymbol(b, lengths, 257, kLengthExtra);
  unsigned used;
  const auto codes = CanonicalCodes(lengths);
  // Symbol 260, an 11-bit code, crosses three tables: 7 bits in the root, 2 in the clamped table
  // and 2 in a sub-table.
  const TDecodeEntry* e = Walk(b.table, b.width, codes[260], used);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Value, bases[260 - 257]);
  EXPECT_EQ(e->Extra, extra[260 - 257]);
}

TEST(DecodeTable, RandomCompleteCodesDecodeEverySymbol) {
  std::mt19937 rng(20261216);
  for (int round = 0; round < 200; ++round) {
    // Split random leaves of a complete tree until it has the wanted number of codes.
    const unsigned symbols = 2 + rng() % 287;
    std::vector<uint16_t> leaves{0};
    while (leaves.size() < symbols) {
      const size_t i = rng() % leaves.size();
      if (leaves[i] >= 15) continue;
      ++leaves[i];
      leaves.push_back(leaves[i]);
    }
    std::vector<uint16_t> lengths(288, 0);
    std::vector<unsigned> order(288);
    for (unsigned i = 0; i < 288; ++i) order[i] = i;
    // The lengths land on random symbols out of 288. Every symbol is simple, so each one decodes
    // to itself.
    std::shuffle(order.begin(), order.end(), rng);
    for (size_t i = 0; i < leaves.size(); ++i) lengths[order[i]] = leaves[i];
    Built b;
    Build(b, lengths, 288, 1 + rng() % 12);
    ASSERT_EQ(b.result, TableComplete) << "round " << round;
    ExpectDecodesEverySymbol(b, lengths, 288);
    if (HasFatalFailure()) return;
  }
}
