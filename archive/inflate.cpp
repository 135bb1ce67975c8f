// The deflate decoder (method 8, RFC 1951) over the shared extraction state.
//
// Symbols are decoded in two ways that give the same result: the plain way reads every
// bit through NeedBits/DropBits; the fast way (BufferedBits.h) decodes from a 64-bit copy of
// the bit buffer while the input buffer holds a whole symbol.
#include <algorithm>
#include <cstring>

#include "archive/BufferedBits.h"
#include "archive/DecodeTable.h"
#include "archive/decoders.h"
#include "archive/unzip_state.h"

namespace archive {
namespace {

constexpr uint16_t DeflateLengthBase[31] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13, 15,
                                            17, 19, 23, 27,  31,  35,  43,  51,  59, 67, 83,
                                            99, 115, 131, 163, 195, 227, 258, 0,   0};
constexpr uint16_t DeflateLengthExtraBits[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1,
                                                 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4,
                                                 4, 4, 5, 5, 5, 5, 0, 99, 99};
constexpr uint16_t DeflateDistanceBase[32] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,    49,    65,    97,    129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0,   0};
constexpr uint16_t DeflateDistanceExtraBits[32] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3, 4,
                                                   4, 5, 5,  6,  6,  7,  7,  8,  8,  9, 9,
                                                   10, 10, 11, 11, 12, 12, 13, 13, 99, 99};
constexpr uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr int32_t DistanceLookupBits = 6;
constexpr int32_t CodeLengthLookupBits = 7;
constexpr int32_t FixedLiteralLookupBits = 7;
constexpr int32_t FixedDistanceLookupBits = 5;

constexpr unsigned kWindowSize = OutputWindowSize;
constexpr unsigned kWindowMask = kWindowSize - 1;
constexpr int kLiteralLengthCodes = 288;
constexpr int kDistanceCodes = 32;

// A symbol takes at most 15 + 5 + 15 + 13 bits; two 8-byte loads cover it, well within
// BufferedInputMargin.

// Returned by the fast way when it stopped at a symbol boundary and decoding goes on.
constexpr int kKeepDecoding = -100;

int FlagResult() { return State.AbortRequested ? ExtractUserAbort : ExtractReadError; }

// Flushes the window once WindowPos has reached its end.
bool WrapWindow() {
  if (State.WindowPos < kWindowSize) return true;
  State.WindowPos = 0;
  return FlushWindow(static_cast<uint16_t>(kWindowSize));
}

bool PutByte(uint8_t b) {
  State.OutputWindow[State.WindowPos++] = b;
  return WrapWindow();
}

inline void Copy8(uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, 8); }
inline void Copy4(uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, 4); }
inline void Copy2(uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, 2); }

// Copies n bytes in 8-byte words from low to high addresses; right when the ranges are
// apart or dst is at least 8 bytes after src (every word read is then final already; the
// last word may rewrite bytes with the values they hold).
inline void CopyWords(uint8_t* dst, const uint8_t* src, unsigned n) {
  if (n >= 8) {
    for (unsigned i = 0; i + 8 < n; i += 8) Copy8(dst + i, src + i);
    Copy8(dst + n - 8, src + n - 8);
  } else if (n >= 4) {
    Copy4(dst, src);
    Copy4(dst + n - 4, src + n - 4);
  } else if (n >= 2) {
    Copy2(dst, src);
    Copy2(dst + n - 2, src + n - 2);
  } else if (n == 1) {
    *dst = *src;
  }
}

// Copies n bytes from src to dst inside the window, dst after src: the result of a forward
// byte-by-byte copy, so that a source fewer than n bytes behind repeats the bytes just
// written (distance 1 repeats the last byte n times).
inline void CopyForward(uint8_t* dst, const uint8_t* src, unsigned n) {
  const size_t gap = static_cast<size_t>(dst - src);
  if (gap >= 8) {
    if (gap >= n && n > 64)
      std::memcpy(dst, src, n);
    else
      CopyWords(dst, src, n);
    return;
  }
  if (gap == 1 && n > 64) {
    std::memset(dst, *src, n);
    return;
  }
  // Lay the pattern down until it spans a whole word, then copy words from that far back.
  const unsigned period = static_cast<unsigned>(gap * ((7 + gap) / gap));
  const unsigned lead = std::min(n, period);
  for (unsigned i = 0; i < lead; ++i) dst[i] = src[i];
  if (n > lead) CopyWords(dst + lead, dst + lead - period, n - lead);
}

// The same, dst before src (the source lies across the window's end): a forward copy
// then reads every byte before it is overwritten, as a move does.
inline void CopyBack(uint8_t* dst, const uint8_t* src, unsigned n) {
  if (static_cast<size_t>(src - dst) >= n && n <= 64)
    CopyWords(dst, src, n);
  else
    std::memmove(dst, src, n);
}

// A match of length n from distance d, across the window's end where it must.
bool CopyMatch(unsigned n, unsigned d) {
  uint8_t* window = State.OutputWindow;
  uint16_t source = static_cast<uint16_t>(State.WindowPos - d);
  while (n > 0) {
    source &= kWindowMask;
    const unsigned pos = State.WindowPos;
    const unsigned chunk = std::min(kWindowSize - std::max<unsigned>(source, pos), n);
    if (pos > source)
      CopyForward(window + pos, window + source, chunk);
    else if (pos < source)
      CopyBack(window + pos, window + source, chunk);
    // pos == source: a distance of 32768 copies each byte onto itself.
    State.WindowPos = static_cast<uint16_t>(pos + chunk);
    source = static_cast<uint16_t>(source + chunk);
    n -= chunk;
    if (!WrapWindow()) return false;
  }
  return true;
}

// One symbol through the shared bit reader; null for an invalid code.
const TDecodeEntry* DecodeSymbol(const TDecodeEntry* table, int bits) {
  NeedBits(static_cast<uint8_t>(bits));
  const TDecodeEntry* e = table + (State.BitBuffer & BitMasks[bits]);
  while (e->Extra > EntryLiteral) {
    if (e->Extra == EntryInvalid) return nullptr;
    DropBits(e->Bits);
    const uint8_t n = static_cast<uint8_t>(e->Extra - 16);
    NeedBits(n);
    e = e->Next + (State.BitBuffer & BitMasks[n]);
  }
  DropBits(e->Bits);
  return e;
}

unsigned TakeBits(uint8_t n) {
  NeedBits(n);
  const unsigned v = State.BitBuffer & BitMasks[n];
  DropBits(n);
  return v;
}

// Follows links from a first-level entry; null for an invalid code. The entry's own Bits
// are left in the buffer, so that the caller drops them together with its extra bits.
inline const TDecodeEntry* FastLookup(BufferedBits& in, const TDecodeEntry* table, uint64_t mask) {
  const TDecodeEntry* e = table + in.Masked(mask);
  while (e->Extra > EntryLiteral) {
    if (e->Extra == EntryInvalid) return nullptr;
    in.Drop(e->Bits);
    e = e->Next + in.Peek(e->Extra - 16u);
  }
  return e;
}

// A code's base plus its extra bits, both dropped.
inline unsigned TakeValue(BufferedBits& in, const TDecodeEntry* e) {
  const unsigned v = e->Value + static_cast<unsigned>(in.Shifted(e->Bits) & BitMasks[e->Extra]);
  in.Drop(e->Bits + e->Extra);
  return v;
}

// Codes are at most 15 bits, length codes have up to 5 extra bits, distance codes 13.
constexpr unsigned kCodeBitsAtMost = 15;
constexpr unsigned kLengthBitsAtMost = 15 + 5;
constexpr unsigned kDistanceBitsAtMost = 15 + 13;

// Decodes symbols while the input buffer holds enough for a whole one. Returns a result
// code, or kKeepDecoding at a symbol boundary (input running low, or a window flushed).
int DecodeFast(const TDecodeEntry* literals, const TDecodeEntry* distances, unsigned literalBits,
               unsigned distanceBits) {
  BufferedBits in;
  const uint64_t literalMask = BitMasks[literalBits], distanceMask = BitMasks[distanceBits];
  uint8_t* const window = State.OutputWindow;
  unsigned pos = State.WindowPos;
  int result = kKeepDecoding;
  while (in.Room()) {
    in.Refill();
    const TDecodeEntry* e = FastLookup(in, literals, literalMask);
    // A run of literals takes what the buffer holds before it is topped up again.
    while (e && e->Extra == EntryLiteral) {
      in.Drop(e->Bits);
      window[pos++] = static_cast<uint8_t>(e->Value);
      if (pos == kWindowSize || in.Count() < kCodeBitsAtMost) break;
      e = FastLookup(in, literals, literalMask);
    }
    if (pos == kWindowSize) {
      State.WindowPos = static_cast<uint16_t>(pos);
      pos = 0;
      if (!WrapWindow()) result = ExtractWriteError;
      break;
    }
    if (e && e->Extra == EntryLiteral) continue;
    if (!e) {
      result = ExtractArchiveError;
      break;
    }
    if (e->Extra == EntryEndOfBlock) {
      in.Drop(e->Bits);
      result = ExtractOk;
      break;
    }
    // At most one more top-up follows the first (whose bits cover a whole length and then
    // distance), and the room tested above covers it: literals take no input bytes.
    if (in.Count() < kLengthBitsAtMost) in.Refill();
    const unsigned length = TakeValue(in, e);
    if (!distances) {
      result = ExtractArchiveError;
      break;
    }
    if (in.Count() < kDistanceBitsAtMost) in.Refill();
    const TDecodeEntry* d = FastLookup(in, distances, distanceMask);
    if (!d) {
      result = ExtractArchiveError;
      break;
    }
    const unsigned distance = TakeValue(in, d);
    if (pos + length < kWindowSize) {
      if (distance <= pos) {
        CopyForward(window + pos, window + pos - distance, length);
        pos += length;
        continue;
      }
      const unsigned source = pos + kWindowSize - distance;  // across the window's end
      if (source + length <= kWindowSize) {
        if (source != pos) CopyBack(window + pos, window + source, length);
        pos += length;
        continue;
      }
    }
    State.WindowPos = static_cast<uint16_t>(pos);
    const bool written = CopyMatch(length, distance);
    pos = State.WindowPos;
    if (!written) {
      result = ExtractWriteError;
      break;
    }
    if (pos < length) break;  // the window was flushed on the way
  }
  State.WindowPos = static_cast<uint16_t>(pos);
  in.Store();
  return result;
}

int DecodeHuffmanData(const TDecodeEntry* LiteralTable, const TDecodeEntry* DistanceTable,
                      int LiteralBits, int DistanceBits) {
  for (;;) {
    if (State.AbortRequested || State.InputExhausted) return FlagResult();
    if (LiteralTable && BufferedInputRoom()) {
      const int r = DecodeFast(LiteralTable, DistanceTable, static_cast<unsigned>(LiteralBits),
                               static_cast<unsigned>(DistanceBits));
      if (r != kKeepDecoding) return r;
      continue;
    }
    if (!LiteralTable) return ExtractArchiveError;
    const TDecodeEntry* e = DecodeSymbol(LiteralTable, LiteralBits);
    if (!e) return ExtractArchiveError;
    if (e->Extra == EntryLiteral) {
      if (!PutByte(static_cast<uint8_t>(e->Value))) return ExtractWriteError;
      continue;
    }
    if (e->Extra == EntryEndOfBlock) return ExtractOk;
    const unsigned length = e->Value + TakeBits(e->Extra);
    if (!DistanceTable) return ExtractArchiveError;
    const TDecodeEntry* d = DecodeSymbol(DistanceTable, DistanceBits);
    if (!d) return ExtractArchiveError;
    const unsigned distance = d->Value + TakeBits(d->Extra);
    if (!CopyMatch(length, distance)) return ExtractWriteError;
  }
}

int CopyStoredBlock() {
  DropBits(State.BitCount % 8);
  NeedBits(16);
  const uint16_t len = static_cast<uint16_t>(State.BitBuffer);
  DropBits(16);
  NeedBits(16);
  if (len != static_cast<uint16_t>(~State.BitBuffer)) return ExtractArchiveError;
  DropBits(16);

  // The flags change only at a refill, so one test covers a run of bytes taken straight
  // from the input buffer.
  unsigned left = len;
  while (left > 0 && !State.AbortRequested && !State.InputExhausted) {
    if (State.BitCount >= 8 || State.InputPos > State.InputLast) {
      NeedBits(8);
      const uint8_t b = static_cast<uint8_t>(State.BitBuffer);
      DropBits(8);
      if (!PutByte(b)) return ExtractWriteError;
      --left;
      continue;
    }
    const unsigned run = std::min({left, static_cast<unsigned>(State.InputLast - State.InputPos + 1),
                                   kWindowSize - State.WindowPos});
    std::memcpy(State.OutputWindow + State.WindowPos, State.InputBuffer + State.InputPos, run);
    State.InputPos = static_cast<int16_t>(State.InputPos + run);
    State.WindowPos = static_cast<uint16_t>(State.WindowPos + run);
    left -= run;
    if (!WrapWindow()) return ExtractWriteError;
  }
  if (State.AbortRequested || State.InputExhausted) return FlagResult();
  return ExtractOk;
}

int DecodeFixedBlock() {
  uint16_t lengths[kLiteralLengthCodes];
  std::fill(lengths, lengths + 144, 8);
  std::fill(lengths + 144, lengths + 256, 9);
  std::fill(lengths + 256, lengths + 280, 7);
  std::fill(lengths + 280, lengths + 288, 8);
  DecodeTableOwner literals, distances;
  int32_t literalBits = FixedLiteralLookupBits;
  BuildDecodeTable(lengths, kLiteralLengthCodes, 257, DeflateLengthBase, DeflateLengthExtraBits,
                   literals.Ref(), literalBits);
  std::fill(lengths, lengths + 30, 5);
  int32_t distanceBits = FixedDistanceLookupBits;
  // Incomplete: codes 30 and 31 decode as invalid.
  BuildDecodeTable(lengths, 30, 0, DeflateDistanceBase, DeflateDistanceExtraBits, distances.Ref(),
                   distanceBits);
  return DecodeHuffmanData(literals.Get(), distances.Get(), literalBits, distanceBits);
}

int DecodeDynamicBlock() {
  const unsigned nl = 257 + TakeBits(5);
  const unsigned nd = 1 + TakeBits(5);
  const unsigned nc = 4 + TakeBits(4);

  uint16_t lengths[kLiteralLengthCodes + kDistanceCodes] = {};
  for (unsigned i = 0; i < nc; ++i) lengths[CodeLengthOrder[i]] = static_cast<uint16_t>(TakeBits(3));
  {
    DecodeTableOwner codeLengths;
    int32_t width = CodeLengthLookupBits;
    if (BuildDecodeTable(lengths, 19, 19, nullptr, nullptr, codeLengths.Ref(), width) !=
            TableComplete ||
        !codeLengths.Get())
      return ExtractArchiveError;

    const unsigned total = nl + nd;
    unsigned at = 0;
    uint16_t previous = 0;
    while (at < total) {
      NeedBits(static_cast<uint8_t>(width));
      const TDecodeEntry& e = codeLengths.Get()[State.BitBuffer & BitMasks[width]];
      DropBits(e.Bits);
      const unsigned symbol = e.Value;
      if (symbol < 16) {
        lengths[at++] = previous = static_cast<uint16_t>(symbol);
        continue;
      }
      unsigned repeat;
      uint16_t value = 0;
      if (symbol == 16) {
        repeat = 3 + TakeBits(2);
        if (at + repeat > total) return ExtractCrcError;
        value = previous;
      } else if (symbol == 17) {
        repeat = 3 + TakeBits(3);
        if (at + repeat > total) return ExtractCrcError;
      } else {
        repeat = 11 + TakeBits(7);
        if (at + repeat > total) return ExtractArchiveError;
      }
      std::fill(lengths + at, lengths + at + repeat, value);
      at += repeat;
      previous = value;
    }
  }

  DecodeTableOwner literals, distances;
  int32_t literalBits = LiteralLookupBits;
  if (BuildDecodeTable(lengths, static_cast<uint16_t>(nl), 257, DeflateLengthBase,
                       DeflateLengthExtraBits, literals.Ref(), literalBits) != TableComplete)
    return ExtractArchiveError;
  int32_t distanceBits = DistanceLookupBits;
  // An incomplete distance code is used; its missing codes decode as invalid.
  if (BuildDecodeTable(lengths + nl, static_cast<uint16_t>(nd), 0, DeflateDistanceBase,
                       DeflateDistanceExtraBits, distances.Ref(), distanceBits) == TableUnusable)
    return ExtractArchiveError;
  return DecodeHuffmanData(literals.Get(), distances.Get(), literalBits, distanceBits);
}

int DecodeDeflateBlock(bool& IsLast) {
  IsLast = TakeBits(1) != 0;
  switch (TakeBits(2)) {
    case 0: return CopyStoredBlock();
    case 1: return DecodeFixedBlock();
    case 2: return DecodeDynamicBlock();
    default: return ExtractArchiveError;
  }
}

}  // namespace

int InflateMember() {
  ResetBitReader();
  bool last = false;
  do {
    const int r = DecodeDeflateBlock(last);
    if (r != ExtractOk) return r;
  } while (!last);
  return FlushWindow(State.WindowPos) ? ExtractOk : ExtractWriteError;
}

}  // namespace archive
