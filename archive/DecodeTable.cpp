/*
 * Builds multi-level Huffman decoding tables from code lengths and frees their block chains.
 * BuildDecodeTable counts the lengths and refuses over-long or over-subscribed sets before it
 * allocates anything. Any code space left unused at the longest length becomes filler codes. It
 * then places the canonical codes in order, with a Level stack for the tables on the current
 * code's path and BlockChain allocating and linking sub-tables as longer codes need them.
 */
#include "archive/DecodeTable.h"

#include <algorithm>
#include <iterator>

#include "rtl/Memory.h"

namespace archive {
namespace {

constexpr unsigned kMaxCodeLength = 16;
constexpr unsigned kMaxSymbols = 288;

// A table on the path of the code being placed: it serves the codes whose first `depth`
// bits (reversed, so the low bits of a table index) equal `prefix`.
struct Level {
  TDecodeEntry* table;
  unsigned depth;
  unsigned width;
  uint32_t prefix;
};

// Makes the block chain as the codes are placed, so the blocks are freed in one walk.
class BlockChain {
 public:
  explicit BlockChain(TDecodeEntry*& first) : first_(first) { first_ = nullptr; }
  // Runs when the build leaves before Keep, as when an allocation throws, so no partly built chain
  // is handed back.
  ~BlockChain() {
    if (!done_) FreeDecodeTables(first_), first_ = nullptr;
  }
  BlockChain(const BlockChain&) = delete;
  BlockChain& operator=(const BlockChain&) = delete;

  // The block is a header followed by 2^width zeroed entries. The header's Value is the entry
  // count, and the previous header's Next points at this block's first entry, the pointer callers
  // hold.
  TDecodeEntry* Append(unsigned width) {
    const size_t entries = size_t{1} << width;
    auto* block =
        static_cast<TDecodeEntry*>(rtl::AllocateZeroed((entries + 1) * sizeof(TDecodeEntry)));
    block->Value = static_cast<uint16_t>(entries);
    if (last_)
      last_->Next = block + 1;
    else
      first_ = block + 1;
    last_ = block;
    return block + 1;
  }
  void Keep() { done_ = true; }

 private:
  TDecodeEntry*& first_;
  TDecodeEntry* last_ = nullptr;
  bool done_ = false;
};

// Bit-reverses the low length bits so the code's first bit becomes bit 0 of a table index:
// Reverse(0b110, 3) is 0b011.
uint32_t Reverse(uint32_t code, unsigned length) {
  uint32_t r = 0;
  for (unsigned i = 0; i < length; ++i, code >>= 1) r = (r << 1) | (code & 1);
  return r;
}

}  // namespace

int BuildDecodeTable(const uint16_t* Lengths, uint16_t CodeCount, uint16_t SimpleCount,
                     const uint16_t* Bases, const uint16_t* ExtraBits, TDecodeEntry*& Table,
                     int32_t& LookupBits) {
  Table = nullptr;
  CodeCount = std::min<uint16_t>(CodeCount, kMaxSymbols);
  // The end-of-block code gets a table that ends where it ends.
  const unsigned eobLength = CodeCount > 256 ? Lengths[256] : kMaxCodeLength;

  unsigned count[kMaxCodeLength + 1] = {};
  for (unsigned s = 0; s < CodeCount; ++s) {
    if (Lengths[s] > kMaxCodeLength) {
      LookupBits = 0;
      return TableUnusable;
    }
    ++count[Lengths[s]];
  }
  unsigned kmin = 1;
  while (kmin <= kMaxCodeLength && count[kmin] == 0) ++kmin;
  if (kmin > kMaxCodeLength) {
    LookupBits = 0;
    return TableComplete;
  }
  unsigned kmax = kMaxCodeLength;
  while (count[kmax] == 0) --kmax;
  if (LookupBits < static_cast<int32_t>(kmin)) LookupBits = kmin;
  if (LookupBits > static_cast<int32_t>(kmax)) LookupBits = kmax;
  const unsigned lookup = static_cast<unsigned>(LookupBits);

  // Code space: refuse over-subscription before anything is allocated; what is left at the
  // longest length becomes filler codes that decode as invalid.
  int32_t left = int32_t{1} << kmin;
  for (unsigned k = kmin; k < kmax; ++k) {
    left -= count[k];
    if (left < 0) {
      LookupBits = 0;
      return TableUnusable;
    }
    left *= 2;
  }
  left -= count[kmax];
  if (left < 0) {
    LookupBits = 0;
    return TableUnusable;
  }
  const unsigned fillers = static_cast<unsigned>(left);
  count[kmax] += fillers;

  // Symbols in code order: by length, within a length by symbol number.
  uint16_t order[kMaxSymbols];
  unsigned offset[kMaxCodeLength + 2] = {};
  // Counting sort: offset[k] is where the length-k symbols start, and symbols keep their order
  // within a length. The fillers, last at kmax, never read order.
  for (unsigned k = 1; k <= kMaxCodeLength; ++k) offset[k + 1] = offset[k] + count[k];
  for (unsigned s = 0; s < CodeCount; ++s)
    if (Lengths[s]) order[offset[Lengths[s]]++] = static_cast<uint16_t>(s);

  BlockChain chain(Table);
  Level levels[kMaxCodeLength + 1];
  int top = -1;
  unsigned unplaced[kMaxCodeLength + 1];
  std::copy(std::begin(count), std::end(count), std::begin(unplaced));

  uint32_t code = 0;  // canonical code, first bit highest
  unsigned next = 0;  // index into order
  uint16_t lastValue = 0;
  for (unsigned k = kmin; k <= kmax; ++k) {
    for (unsigned i = 0; i < count[k]; ++i, ++code) {
      const bool filler = k == kmax && i >= count[k] - fillers;
      const uint32_t reversed = Reverse(code, k);

      while (top > 0 && (reversed & ((1u << levels[top].depth) - 1)) != levels[top].prefix) --top;
      while (top < 0 || k > levels[top].depth + levels[top].width) {
        const unsigned depth = top < 0 ? 0 : levels[top].depth + levels[top].width;
        unsigned width = k - depth;
        if (depth == 0) {
          width = lookup;
        } else {
          const unsigned limit = std::min(kmax - depth, lookup);
          const unsigned a = unplaced[k];
          // Widens a sub-table when the codes of length k still to place would not fill it, so
          // that longer codes share it, up to limit bits. Take the last free 7-bit prefix holding
          // one 9-bit, two 10-bit and eight 11-bit codes: width 2, spare 2, width 3; at length 10,
          // spare 4 exceeds the 2 codes, leaving 2 and width 4, which is the limit. The
          // end-of-block clamp below then cuts it back to 2.
          if ((1u << width) > a + 1) {
            uint32_t spare = (1u << width) - (a + 1);
            ++width;
            for (unsigned len = k + 1; width < limit; ++len) {
              spare *= 2;
              if (spare <= count[len]) break;
              spare -= count[len];
              ++width;
            }
          }
          if (depth < eobLength && depth + width > eobLength) width = eobLength - depth;
        }
        TDecodeEntry* table = chain.Append(width);
        if (top >= 0) {
          const Level& parent = levels[top];
          // The link sits in the parent's slot for this code's next parent.width bits, and Extra -
          // 16 gives the decoder the sub-table's index width.
          TDecodeEntry& link = parent.table[(reversed >> parent.depth) & ((1u << parent.width) - 1)];
          link.Extra = static_cast<uint8_t>(16 + width);
          link.Bits = static_cast<uint8_t>(parent.width);
          link.Next = table;
        }
        levels[++top] = {table, depth, width, reversed & ((1u << depth) - 1)};
      }

      const Level& cover = levels[top];
      // Bits counts only the bits read in this table, k minus the depth above it, so the sums
      // along a walk come to k.
      TDecodeEntry entry{0, static_cast<uint8_t>(k - cover.depth), 0, nullptr};
      if (filler) {
        entry.Extra = EntryInvalid;
        entry.Value = lastValue;
      } else {
        const unsigned symbol = order[next++];
        if (symbol < SimpleCount) {
          entry.Extra = symbol < 256 ? EntryLiteral : EntryEndOfBlock;
          entry.Value = static_cast<uint16_t>(symbol);
        } else {
          entry.Extra = static_cast<uint8_t>(ExtraBits[symbol - SimpleCount]);
          entry.Value = Bases[symbol - SimpleCount];
        }
        lastValue = entry.Value;
      }
      --unplaced[k];
      const uint32_t step = 1u << (k - cover.depth);
      // Every index whose low k - depth bits match the code decodes to it; a 3-bit code in a 7-bit
      // root fills 16 slots, 8 apart.
      for (uint32_t at = reversed >> cover.depth; at < (1u << cover.width); at += step)
        cover.table[at] = entry;
    }
    code <<= 1;
  }
  chain.Keep();
  // A lone 1-bit code with its filler is reported as TableComplete, though its other pattern still
  // decodes as invalid.
  return fillers > 0 && kmax > 1 ? TableIncomplete : TableComplete;
}

void FreeDecodeTables(TDecodeEntry* Table) {
  while (Table) {
    TDecodeEntry* header = Table - 1;
    Table = header->Next;
    rtl::Release(header);
  }
}

}  // namespace archive
