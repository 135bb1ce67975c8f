// The reduce decoder (methods 2 to 5, factors 1 to 4) over the shared extraction state.
//
// Every byte of the stream is coded through the follower set of the byte before it (the
// stream's byte, not the output's): a 0 bit and an index into the set, or a 1 bit and the
// byte itself; a context whose set is empty sends plain bytes. The bytes drive a small
// machine in which 144 escapes: 144 0 is the byte 144, 144 and any other byte open a match
// of 3 to 385 bytes from up to 4096 bytes back in a 16384-byte window.
//
// The decoder does not judge the data: an index beyond a set gives 0, a match reaching
// before the first output byte gives zeros, and input that ends early just ends decoding;
// the CRC-32 check of the extraction core decides. Like the other decoders it ends with
// ExtractUserAbort when an abort was asked for while it read.
//
// Bytes are decoded in two ways that give the same result. The plain way reads every bit
// through NeedBits/DropBits, so input refills (which pump messages and may raise the abort
// or exhaustion flags) happen exactly where the bits are asked for. While InputBuffer
// holds a whole sequence (a byte, or an escape and the 1 to 3 bytes after it, 36 bits at
// the most), the fast way decodes it straight from the buffer; no refill can happen there,
// so the flags stay as they were, and it leaves the bit reader as the plain way would.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "archive/decoders.h"
#include "archive/unzip_state.h"
#include "rtl/SysUtils.h"

namespace archive {
namespace {

constexpr uint16_t ReduceWindowSize = 16384;
constexpr uint16_t ReduceWindowMask = ReduceWindowSize - 1;
constexpr uint8_t ReduceEscape = 144;
constexpr int MaxFollowers = 64;  // a count has 6 bits: at most 63 are used

// Indexed by the factor, 1 to 4.
constexpr uint8_t ReduceLengthMask[5] = {0, 127, 63, 31, 15};
constexpr uint8_t ReduceDistanceShift[5] = {0, 7, 6, 5, 4};
constexpr uint8_t ReduceDistanceMask[5] = {0, 1, 3, 7, 15};

// Bits of an index into a set of n followers: the bit length of n - 1, at least 1 (8 for
// an empty set, which is never indexed).
constexpr auto FollowerIndexBits = [] {
  struct {
    uint8_t bits[256];
  } table{};
  table.bits[0] = 8;
  for (int n = 1; n < 256; ++n) {
    uint8_t k = 1;
    while ((1 << k) < n) ++k;
    table.bits[n] = k;
  }
  return table;
}();

// How the fast way reads a byte in one context: an empty set sends 8 plain bits; else a
// 1 bit and 8 plain bits, or a 0 bit and the index (IndexedBits in all).
struct ByteCoding {
  uint8_t EmptySet;
  uint8_t IndexedBits;
  uint8_t IndexMask;
};

struct FollowerTable {
  uint8_t FollowerCounts[256];
  uint8_t FollowerSets[256][MaxFollowers];  // entries beyond a set's count stay 0
  ByteCoding Coding[256];
};

uint8_t TakeBits(uint8_t n) {
  NeedBits(n);
  const uint8_t v = static_cast<uint8_t>(State.BitBuffer & BitMasks[n]);
  DropBits(n);
  return v;
}

// From 255 down to 0: a 6-bit count and that many 8-bit followers.
void ReadFollowerSets(FollowerTable& t) {
  for (int c = 255; c >= 0; --c) {
    const uint8_t n = TakeBits(6);
    t.FollowerCounts[c] = n;
    for (uint8_t i = 0; i < n; ++i) t.FollowerSets[c][i] = TakeBits(8);
    const uint8_t k = FollowerIndexBits.bits[n];
    t.Coding[c] = {n == 0, static_cast<uint8_t>(1 + k), static_cast<uint8_t>(n ? BitMasks[k] : 0)};
  }
}

enum ReduceStates : uint8_t { PlainByte, AfterEscape, LengthExtension, DistanceLow };

class Reducer {
 public:
  Reducer(const FollowerTable& followers, unsigned factor)
      : followers_(followers),
        lengthMask_(ReduceLengthMask[factor]),
        distanceShift_(ReduceDistanceShift[factor]),
        distanceMask_(ReduceDistanceMask[factor]),
        window_(State.OutputWindow),
        BytesLeft(State.UncompressedSize) {}

  int Run() {
    while (BytesLeft > 0 && !State.InputExhausted && !State.AbortRequested) {
      if (ReduceState == PlainByte && FastInputRoom(InputBitPos())) {
        if (!DecodeFast()) return ExtractWriteError;
        continue;
      }
      const uint8_t c = NextByte();
      if (!Feed(c)) return ExtractWriteError;
      LastChar = c;
    }
    if (State.AbortRequested) return ExtractUserAbort;
    return FlushWindow(ReducePos) ? ExtractOk : ExtractWriteError;
  }

 private:
  // One byte of the stream, through the follower set of LastChar.
  uint8_t NextByte() {
    const uint8_t count = followers_.FollowerCounts[LastChar];
    if (count == 0 || TakeBits(1) == 1) return TakeBits(8);
    const uint8_t i = TakeBits(FollowerIndexBits.bits[count]);
    return followers_.FollowerSets[LastChar][i];
  }

  // Between bytes the bit reader holds at most 7 bits, the rest of the byte before InputPos.
  static size_t InputBitPos() { return State.InputPos * 8u - State.BitCount; }
  // Room for an 8-byte load at bitPos.
  static bool FastInputRoom(size_t bitPos) {
    return static_cast<int64_t>(bitPos >> 3) + 8 <= State.InputLast + 1;
  }

  // The fast way's bits: at least 57 of them from InputBuffer after each load.
  struct FastBits {
    uint64_t bits;
    size_t pos;  // of bits' first bit in InputBuffer
    size_t end;  // where the loaded bits end

    void Load() {
      const uint8_t* p = State.InputBuffer + (pos >> 3);
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bits, p, 8);
      } else {
        bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(p[i]) << (8 * i);
      }
      bits >>= pos & 7;
      end = (pos & ~size_t{7}) + 64;
    }
    void Drop(unsigned n) {
      bits >>= n;
      pos += n;
    }
  };
  static constexpr unsigned kSequenceBitsAtMost = 4 * 9;

  // One byte through the set of last. Without branches: whether a byte comes plain or
  // from its set follows the data.
  static uint8_t FastByte(const FollowerTable& t, FastBits& in, uint8_t last) {
    const ByteCoding k = t.Coding[last];
    const uint64_t b = in.bits;
    const uint8_t fromSet = t.FollowerSets[last][(b >> 1) & k.IndexMask];
    const unsigned shift = 1u - k.EmptySet;
    const uint8_t plainByte = static_cast<uint8_t>(b >> shift);
    const bool plain = (b | k.EmptySet) & 1;
    in.Drop(plain ? 8u + shift : k.IndexedBits);
    return plain ? plainByte : fromSet;
  }

  // n bytes from d back, all inside the window and before its end, as a forward copy of
  // single bytes gives them. Words of 8 may write up to 7 bytes further: the window's
  // buffer has room behind it, and those bytes are written again before anything reads them
  // (sources lie behind the write position, or 12288 bytes and more ahead of it).
  static void CopyBehind(uint8_t* to, unsigned d, unsigned n) {
    const uint8_t* from = to - d;
    if (d >= 8) {
      for (unsigned i = 0; i < n; i += 8) std::memcpy(to + i, from + i, 8);
    } else if (d == 1) {
      std::memset(to, *from, n);
    } else {
      for (unsigned i = 0; i < n; ++i) to[i] = from[i];
    }
  }

  // Whole sequences from InputBuffer while it holds one; false when a window write failed.
  bool DecodeFast() {
    const FollowerTable& t = followers_;
    uint8_t* const window = window_;
    const size_t start = InputBitPos();
    FastBits in{0, start, start};  // nothing loaded yet
    uint8_t last = LastChar;
    uint16_t pos = ReducePos;
    int32_t left = BytesLeft;
    bool written = true;
    while (left > 0) {
      if (in.end - in.pos < kSequenceBitsAtMost) {
        if (!FastInputRoom(in.pos)) break;
        in.Load();
      }
      uint8_t c = last = FastByte(t, in, last);
      if (c != ReduceEscape) {
        window[pos++] = c;
        --left;
        if (pos < ReduceWindowSize) continue;
        written = WrapWindow();
        pos = 0;
        if (!written) break;
        continue;
      }
      c = last = FastByte(t, in, last);
      ReducePos = pos;
      BytesLeft = left;
      if (c == 0) {
        written = PutByte(ReduceEscape);
      } else {
        unsigned length = c & lengthMask_;
        const unsigned high = (c >> distanceShift_) & distanceMask_;
        if (length == lengthMask_) length += last = FastByte(t, in, last);
        last = FastByte(t, in, last);
        const unsigned n = length + 3u, d = high * 256u + last + 1u;
        if (d <= pos && pos + n < ReduceWindowSize) {
          CopyBehind(window + pos, d, n);
          pos = static_cast<uint16_t>(pos + n);
          left -= static_cast<int32_t>(n);
          continue;
        }
        written = CopyMatch(n, d);
      }
      pos = ReducePos;
      left = BytesLeft;
      if (!written) break;
    }
    LastChar = last;
    ReducePos = pos;
    BytesLeft = left;
    State.InputPos = static_cast<int16_t>((in.pos + 7) >> 3);
    State.BitCount = static_cast<uint8_t>((8 - (in.pos & 7)) & 7);
    State.BitBuffer =
        State.BitCount ? State.InputBuffer[State.InputPos - 1] >> (8 - State.BitCount) : 0;
    return written;
  }

  // The byte c through the escape machine; false when a window write failed.
  bool Feed(uint8_t c) {
    switch (ReduceState) {
      case PlainByte:
        if (c == ReduceEscape) {
          ReduceState = AfterEscape;
          return true;
        }
        return PutByte(c);
      case AfterEscape:
        if (c == 0) {
          ReduceState = PlainByte;
          return PutByte(ReduceEscape);
        }
        MatchByte = c;
        MatchLength = c & lengthMask_;
        ReduceState = MatchLength == lengthMask_ ? LengthExtension : DistanceLow;
        return true;
      case LengthExtension:
        MatchLength += c;
        ReduceState = DistanceLow;
        return true;
      case DistanceLow:
        ReduceState = PlainByte;
        return CopyMatch(MatchLength + 3u,
                         ((MatchByte >> distanceShift_) & distanceMask_) * 256u + c + 1u);
    }
    return true;
  }

  bool PutByte(uint8_t b) {
    window_[ReducePos++] = b;
    --BytesLeft;
    return ReducePos < ReduceWindowSize || WrapWindow();
  }

  bool WrapWindow() {
    ReducePos = 0;
    FirstPass = false;
    return FlushWindow(ReduceWindowSize);
  }

  // n bytes from d back, in pieces that end where the source or the destination reaches
  // the window's end. The whole match is copied even past the member's size: the output's
  // limit is FlushWindow's to enforce.
  bool CopyMatch(unsigned n, unsigned d) {
    uint16_t s = static_cast<uint16_t>(ReducePos - d);
    BytesLeft -= static_cast<int32_t>(n);
    while (n > 0) {
      s &= ReduceWindowMask;
      const unsigned piece = std::min<unsigned>(ReduceWindowSize - std::max(s, ReducePos), n);
      n -= piece;
      uint8_t* to = window_ + ReducePos;
      const uint8_t* from = window_ + s;
      if (FirstPass && ReducePos <= s) {
        std::memset(to, 0, piece);  // before the first output byte
      } else if (ReducePos > s && static_cast<unsigned>(ReducePos - s) < piece) {
        for (unsigned i = 0; i < piece; ++i) to[i] = from[i];  // repeats what it writes
      } else {
        std::memmove(to, from, piece);
      }
      ReducePos = static_cast<uint16_t>(ReducePos + piece);
      s = static_cast<uint16_t>(s + piece);
      if (ReducePos == ReduceWindowSize && !WrapWindow()) return false;
    }
    return true;
  }

  const FollowerTable& followers_;
  const uint8_t lengthMask_, distanceShift_, distanceMask_;
  uint8_t* const window_;

  uint8_t LastChar = 0;
  uint8_t ReduceState = PlainByte;
  uint8_t MatchByte = 0;
  unsigned MatchLength = 0;
  int32_t BytesLeft;
  uint16_t ReducePos = 0;
  bool FirstPass = true;
};

}  // namespace

int ExpandReducedMember(uint16_t method) {
  ResetBitReader();
  State.InputExhausted = false;
  std::unique_ptr<FollowerTable> followers(new (std::nothrow) FollowerTable());
  if (!followers) throw rtl::EOutOfMemory();
  ReadFollowerSets(*followers);
  return Reducer(*followers, method - 1u).Run();
}

}  // namespace archive
