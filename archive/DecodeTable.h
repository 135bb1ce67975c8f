// Multi-level decoding tables for the Huffman-coded methods (deflate and implode).
//
// A table is indexed by the next LookupBits input bits, bit 0 of the index being the next
// bit of the stream; codes longer than that go through sub-tables. Every table is one heap
// block whose first entry is a header (Value = entry count, Next = the next block of the
// chain); the caller holds the first table entry of the first block and frees the whole
// chain with FreeDecodeTables. Tables are read-only once built; one belongs to one block of
// one member and is never shared between threads.
#pragma once

#include <cstdint>

namespace archive {

struct TDecodeEntry {
  // 16 literal (Value < 256), 15 end of block, 99 invalid code, 17..32 link to a sub-table
  // indexed by Extra - 16 further bits, 0..14 a base value followed by Extra extra bits.
  uint8_t Extra;
  // Bits this entry consumes; for a link, the index width of the table holding it.
  uint8_t Bits;
  uint16_t Value;
  TDecodeEntry* Next;  // sub-table of a link; in a header, the next block of the chain
};

inline constexpr uint8_t EntryEndOfBlock = 15;
inline constexpr uint8_t EntryLiteral = 16;
inline constexpr uint8_t EntryInvalid = 99;

// Results of BuildDecodeTable.
inline constexpr int TableComplete = 0;    // also: all lengths 0, no table, width 0
inline constexpr int TableIncomplete = 1;  // built; missing codes decode as invalid; free it
inline constexpr int TableUnusable = 2;    // a length above 16 or over-subscribed; no table

// First-level width asked for a literal table (deflate's dynamic blocks, implode's literals).
inline constexpr int32_t LiteralLookupBits = 9;

// Builds the decoding table of CodeCount (1..288) symbols from their code lengths (0 = no
// code, at most 16). Symbols below SimpleCount decode to themselves (Extra 16 below 256,
// else 15); symbol s at or above it to Bases[s - SimpleCount] with ExtraBits[...] extra
// bits (Bases and ExtraBits may be null when no symbol reaches them). LookupBits is the
// first-level width asked for and, on return, the width to decode with. Throws
// rtl::EOutOfMemory when a block cannot be allocated.
int BuildDecodeTable(const uint16_t* Lengths, uint16_t CodeCount, uint16_t SimpleCount,
                     const uint16_t* Bases, const uint16_t* ExtraBits, TDecodeEntry*& Table,
                     int32_t& LookupBits);

// Frees every block of the chain that starts at Table (nothing for null).
void FreeDecodeTables(TDecodeEntry* Table);

// Owns a table for the span of one block, so it is freed on every path out.
class DecodeTableOwner {
 public:
  DecodeTableOwner() = default;
  ~DecodeTableOwner() { FreeDecodeTables(table_); }
  DecodeTableOwner(const DecodeTableOwner&) = delete;
  DecodeTableOwner& operator=(const DecodeTableOwner&) = delete;

  TDecodeEntry*& Ref() { return table_; }
  const TDecodeEntry* Get() const { return table_; }

 private:
  TDecodeEntry* table_ = nullptr;
};

}  // namespace archive
