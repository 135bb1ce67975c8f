// The implode decoder (method 6, PKWARE's APPNOTE section "Imploding") over the shared
// extraction state: up to three prefix-code trees sent as bit-length lists, then flag bits,
// literals and matches over a 4K or 8K dictionary held in the 32K output window.
//
// Tree codes are sent with their bits complemented, so every table lookup complements the
// bits it indexes with; plain bits (literals without a tree, low distance bits, the extra
// length byte) are taken as they stand.
//
// Symbols are read in two ways with the same result: bit by bit through NeedBits, or the
// fast way (BufferedBits.h) while the input buffer holds a whole symbol.
#include "archive/explode.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "archive/BufferedBits.h"
#include "archive/DecodeTable.h"
#include "archive/decoders.h"
#include "archive/unzip_state.h"

namespace archive {
namespace {

constexpr uint16_t FlagDictionary8K = 0x0002;
constexpr uint16_t FlagLiteralTree = 0x0004;

constexpr uint16_t LiteralCodes = 256;
constexpr uint16_t LengthCodes = 64;  // also the number of distance codes

constexpr std::array<uint16_t, 64> Progression(uint16_t first, uint16_t step) {
  std::array<uint16_t, 64> a{};
  for (uint16_t c = 0; c < 64; ++c) a[c] = static_cast<uint16_t>(first + c * step);
  return a;
}
// Match lengths by length code, without and with a literal tree; code 63 takes 8 more bits.
constexpr auto ExplodeLengthBase2 = Progression(2, 1);
constexpr auto ExplodeLengthBase3 = Progression(3, 1);
// Distances by distance code, before the low bits are added.
constexpr auto ExplodeDistanceBase4K = Progression(1, 64);
constexpr auto ExplodeDistanceBase8K = Progression(1, 128);
constexpr auto ExplodeExtraBits = [] {
  std::array<uint16_t, 64> a{};
  a[63] = 8;
  return a;
}();

constexpr int32_t LengthLookupBits = 7;
constexpr int32_t DistanceLookupBits = 7;
// Larger members have more distinct distances: one more bit resolves more at the first level.
constexpr int32_t WideDistanceLookupBits = 8;
constexpr int32_t WideDistanceAbove = 200000;

constexpr unsigned kWindowSize = OutputWindowSize;
constexpr unsigned kWindowMask = kWindowSize - 1;
constexpr unsigned kExtraLengthBits = 8;

// A symbol takes at most 1 + 7 + 16 + 16 + 8 bits: one 8-byte load covers it, well within
// BufferedInputMargin.

// A symbol's outcome when decoding goes on.
constexpr int kGoOn = -100;

// The output side of a loop: the window, the write position, and whether the window has
// been written round once (until then, what lies at and after the write position is no
// output yet and reads as zeros).
struct Output {
  uint8_t* window;
  unsigned pos;
  bool firstPass;

  // Flushes the window once pos has reached its end; false when the flush failed.
  bool Wrap() {
    if (pos < kWindowSize) return true;
    pos = 0;
    firstPass = false;
    return FlushWindow(static_cast<uint16_t>(kWindowSize));
  }
};

inline void Copy8(uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, 8); }

// n bytes from src to dst, dst at least 8 bytes after src, in 8-byte words from the low end:
// every word read has its final bytes by then. The last word ends at n and may write again
// bytes it finds already in place.
inline void CopyWordsBehind(uint8_t* dst, const uint8_t* src, unsigned n) {
  if (n < 8) {
    for (unsigned i = 0; i < n; ++i) dst[i] = src[i];
    return;
  }
  for (unsigned i = 0; i + 8 < n; i += 8) Copy8(dst + i, src + i);
  Copy8(dst + n - 8, src + n - 8);
}

// n bytes from src to dst = src + gap (gap at least 1), as a byte-by-byte forward copy gives
// them: a source fewer than n bytes behind repeats its pattern.
inline void CopyBehind(uint8_t* dst, const uint8_t* src, unsigned n) {
  const unsigned gap = static_cast<unsigned>(dst - src);
  if (gap >= 8) {
    CopyWordsBehind(dst, src, n);
  } else if (gap == 1) {
    std::memset(dst, *src, n);
  } else {
    // The pattern byte by byte until whole repeats of it span 8 bytes; words from there on.
    const unsigned period = (7 + gap) / gap * gap;
    const unsigned head = std::min(n, period);
    for (unsigned i = 0; i < head; ++i) dst[i] = src[i];
    CopyWordsBehind(dst + head, dst + head - period, n - head);
  }
}

// A match of length n from source (taken modulo the window), in chunks that end at the
// window's end.
bool CopyMatch(Output& out, unsigned source, unsigned n) {
  while (n > 0) {
    source &= kWindowMask;
    const unsigned chunk = std::min(kWindowSize - std::max(source, out.pos), n);
    n -= chunk;
    uint8_t* dst = out.window + out.pos;
    if (out.firstPass && out.pos <= source)
      std::memset(dst, 0, chunk);  // before the first byte of output
    else if (source < out.pos)
      CopyBehind(dst, out.window + source, chunk);
    else
      std::memmove(dst, out.window + source, chunk);  // ahead: read before overwritten
    out.pos += chunk;
    source += chunk;
    if (!out.Wrap()) return false;
  }
  return true;
}

// The shared bit reader, bit by bit as the stream asks.
struct SharedBits {
  void Need(unsigned n) { NeedBits(static_cast<uint8_t>(n)); }
  uint32_t Bits() const { return State.BitBuffer; }
  void Drop(unsigned n) { DropBits(static_cast<uint8_t>(n)); }
};

// The fast way: after each Refill the buffer holds a whole symbol, so nothing more is asked.
struct FastBits : BufferedBits {
  void Need(unsigned) {}
};

// A tree's first-level table with its width and the mask of that width.
struct Lookup {
  const TDecodeEntry* table;
  unsigned bits;
  uint32_t mask;
  Lookup(const TDecodeEntry* t, int b)
      : table(t), bits(static_cast<unsigned>(b)), mask(BitMasks[b]) {}
};

// One code of a tree, its bits complemented; null for an invalid code.
template <class In>
inline const TDecodeEntry* DecodeCode(In& in, const Lookup& tree) {
  in.Need(tree.bits);
  const TDecodeEntry* e = tree.table + (~in.Bits() & tree.mask);
  while (e->Extra > EntryLiteral) {
    if (e->Extra == EntryInvalid) return nullptr;
    in.Drop(e->Bits);
    const unsigned k = e->Extra - 16u;
    in.Need(k);
    e = e->Next + (~in.Bits() & BitMasks[k]);
  }
  in.Drop(e->Bits);
  return e;
}

template <class In>
inline unsigned TakePlain(In& in, unsigned n) {
  in.Need(n);
  const unsigned v = static_cast<unsigned>(in.Bits() & BitMasks[n]);
  in.Drop(n);
  return v;
}

// The decoding loop; kLiteralTree and kLowBits make the four variants.
template <bool kLiteralTree, unsigned kLowBits>
class Exploder {
 public:
  // The masks of the widths are made once here.
  Exploder(const TDecodeEntry* literals, const TDecodeEntry* lengths, const TDecodeEntry* distances,
           int literalBits, int lengthBits, int distanceBits)
      : literals_(literals, literalBits),
        lengths_(lengths, lengthBits),
        distances_(distances, distanceBits) {}

  int Run() {
    State.BitBuffer = 0;
    State.BitCount = 0;
    int32_t remaining = State.UncompressedSize;
    Output out{State.OutputWindow, 0, true};
    while (remaining > 0 && !State.AbortRequested && !State.InputExhausted) {
      int r;
      if (BufferedInputRoom()) {
        r = RunBuffered(out, remaining);
      } else {
        SharedBits in;
        r = Symbol(in, out, remaining);
      }
      if (r != kGoOn) return r;
    }
    if (State.AbortRequested) return ExtractUserAbort;
    if (!FlushWindow(static_cast<uint16_t>(out.pos))) return ExtractWriteError;
    return State.InputExhausted ? ExtractReadError : ExtractOk;
  }

 private:
  // Symbols while the input buffer holds a whole one: no refill happens meanwhile, so the
  // flags the loop tests cannot change either.
  int RunBuffered(Output& shared, int32_t& remaining) {
    FastBits in;
    Output out = shared;
    int r = kGoOn;
    while (r == kGoOn && remaining > 0 && in.Room()) {
      in.Refill();
      r = Symbol(in, out, remaining);
    }
    in.Store();
    shared = out;
    return r;
  }

  template <class In>
  int Symbol(In& in, Output& out, int32_t& remaining) {
    if (TakePlain(in, 1)) {
      --remaining;
      uint8_t byte;
      if constexpr (kLiteralTree) {
        const TDecodeEntry* e = DecodeCode(in, literals_);
        if (!e) return ExtractArchiveError;
        byte = static_cast<uint8_t>(e->Value);
      } else {
        byte = static_cast<uint8_t>(TakePlain(in, 8));
      }
      out.window[out.pos++] = byte;
      return out.Wrap() ? kGoOn : ExtractWriteError;
    }
    const unsigned low = TakePlain(in, kLowBits);
    const TDecodeEntry* d = DecodeCode(in, distances_);
    if (!d) return ExtractArchiveError;
    const unsigned distance = low + d->Value;
    const TDecodeEntry* l = DecodeCode(in, lengths_);
    if (!l) return ExtractArchiveError;
    unsigned length = l->Value;
    if (l->Extra != 0) length += TakePlain(in, kExtraLengthBits);
    remaining -= static_cast<int32_t>(length);
    if (distance - 1 < out.pos && out.pos + length < kWindowSize) {
      CopyBehind(out.window + out.pos, out.window + out.pos - distance, length);
      out.pos += length;
      return kGoOn;
    }
    return CopyMatch(out, static_cast<uint16_t>(out.pos - distance), length) ? kGoOn
                                                                             : ExtractWriteError;
  }

  const Lookup literals_, lengths_, distances_;
};

// Reads a tree's list and builds its table; false when either is unusable (a table built
// incomplete stays with the owner, which frees it).
bool ReadTree(uint16_t* lengths, uint16_t count, uint16_t simpleCount, const uint16_t* bases,
              DecodeTableOwner& table, int32_t& bits) {
  if (ReadImplodeTree(lengths, count) != ExtractOk) return false;
  return BuildDecodeTable(lengths, count, simpleCount, bases,
                          bases ? ExplodeExtraBits.data() : nullptr, table.Ref(),
                          bits) == TableComplete;
}

}  // namespace

int ReadImplodeTree(uint16_t* lengths, uint16_t count) {
  const unsigned entries = ReadInputByte() + 1u;
  unsigned filled = 0;
  for (unsigned i = 0; i < entries; ++i) {
    const uint8_t e = ReadInputByte();
    const unsigned run = (e >> 4) + 1u;
    if (filled + run > count) return ExtractArchiveError;
    std::fill(lengths + filled, lengths + filled + run, static_cast<uint16_t>((e & 15) + 1));
    filled += run;
  }
  return filled == count ? ExtractOk : ExtractArchiveError;
}

int ExplodeLiteral8K(const TDecodeEntry* literalTable, const TDecodeEntry* lengthTable,
                     const TDecodeEntry* distanceTable, int literalBits, int lengthBits,
                     int distanceBits) {
  return Exploder<true, 7>(literalTable, lengthTable, distanceTable, literalBits, lengthBits,
                           distanceBits)
      .Run();
}

int ExplodeLiteral4K(const TDecodeEntry* literalTable, const TDecodeEntry* lengthTable,
                     const TDecodeEntry* distanceTable, int literalBits, int lengthBits,
                     int distanceBits) {
  return Exploder<true, 6>(literalTable, lengthTable, distanceTable, literalBits, lengthBits,
                           distanceBits)
      .Run();
}

int ExplodePlain8K(const TDecodeEntry* lengthTable, const TDecodeEntry* distanceTable,
                   int lengthBits, int distanceBits) {
  return Exploder<false, 7>(nullptr, lengthTable, distanceTable, 0, lengthBits, distanceBits).Run();
}

int ExplodePlain4K(const TDecodeEntry* lengthTable, const TDecodeEntry* distanceTable,
                   int lengthBits, int distanceBits) {
  return Exploder<false, 6>(nullptr, lengthTable, distanceTable, 0, lengthBits, distanceBits).Run();
}

int ExplodeMember() {
  State.InputPos = 0;  // the input buffer counts as empty; the decoder empties the bit buffer
  State.InputLast = -1;
  const bool dictionary8K = State.MemberFlags & FlagDictionary8K;
  const bool literalTree = State.MemberFlags & FlagLiteralTree;
  int32_t literalBits = LiteralLookupBits, lengthBits = LengthLookupBits;
  int32_t distanceBits =
      State.CompressedSize > WideDistanceAbove ? WideDistanceLookupBits : DistanceLookupBits;
  const uint16_t* distanceBases =
      dictionary8K ? ExplodeDistanceBase8K.data() : ExplodeDistanceBase4K.data();

  uint16_t lengths[LiteralCodes];
  // Declared in this order, freed distance, length, literal on every way out.
  DecodeTableOwner literals, lengthTable, distances;
  if (literalTree && !ReadTree(lengths, LiteralCodes, LiteralCodes, nullptr, literals, literalBits))
    return ExtractArchiveError;
  if (!ReadTree(lengths, LengthCodes, 0,
                literalTree ? ExplodeLengthBase3.data() : ExplodeLengthBase2.data(), lengthTable,
                lengthBits) ||
      !ReadTree(lengths, LengthCodes, 0, distanceBases, distances, distanceBits))
    return ExtractArchiveError;

  if (literalTree)
    return dictionary8K ? ExplodeLiteral8K(literals.Get(), lengthTable.Get(), distances.Get(),
                                           literalBits, lengthBits, distanceBits)
                        : ExplodeLiteral4K(literals.Get(), lengthTable.Get(), distances.Get(),
                                           literalBits, lengthBits, distanceBits);
  return dictionary8K
             ? ExplodePlain8K(lengthTable.Get(), distances.Get(), lengthBits, distanceBits)
             : ExplodePlain4K(lengthTable.Get(), distances.Get(), lengthBits, distanceBits);
}

}  // namespace archive
