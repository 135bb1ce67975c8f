// The shrink decoder (method 1): LZW with codes of 9 to 13 bits, widened and partly cleared
// by control sequences in the stream.
//
// Everything lives in the member's output window, which the layout fills exactly:
//   0..766        the output block, written from the window's start when it fills
//   767..16638    prefix entries, signed 16 bits, one per code 257..8192
//   16639..24574  suffix bytes, one per code 257..8192
//   24576..32767  the string stack, slots 1..8192 (slot j at byte 24575 + j), filled downward
// A free code's prefix entry is minus the next free code, so the free codes form a list in
// increasing order whose head is always the smallest free code. Codes are defined up to
// 8191, the highest that 13 bits can send, as the format keeps its table (7z reads it so):
// a code 8192 would keep its prefix from a partial clear that frees it for the writer, and
// every code defined after would be one place off. The free head is 8192 when the table is
// full; the entry of code 8192 is never used. The entries sit at odd addresses, so they are
// read and written with memcpy.
#include <bit>
#include <cstring>

#include "archive/decoders.h"
#include "archive/unzip_state.h"

namespace archive {
namespace {

constexpr int ControlCode = 256;
constexpr int FirstTableCode = 257;
constexpr int LastTableCode = 8191;
constexpr int TableFull = LastTableCode + 1;  // the free head once every code is in use
constexpr int FirstWidth = 9;
constexpr int LastWidth = 13;
constexpr int SubCodeWiden = 1;
constexpr int SubCodePrune = 2;

constexpr int OutputBlockSize = 767;
constexpr int PrefixTableAt = 767;
constexpr int SuffixTableAt = 16639;
constexpr int StackAt = 24575;  // slot j at StackAt + j
constexpr int StackEmpty = 8192;
static_assert(StackAt + StackEmpty == OutputWindowSize - 1, "the layout fills the window");

inline int16_t LoadPrefix(const uint8_t* window, int code) {
  int16_t v;
  std::memcpy(&v, window + PrefixTableAt + 2 * (code - FirstTableCode), 2);
  return v;
}
inline void StorePrefix(uint8_t* window, int code, int v) {
  const int16_t entry = static_cast<int16_t>(v);
  std::memcpy(window + PrefixTableAt + 2 * (code - FirstTableCode), &entry, 2);
}

// The shared bit reader, held in registers while the decoder runs and handed back when it
// stops, with the member's bit budget: the compressed bits not yet read. It asks for a
// refill (with its message pump and progress report) where the shared reader would: when a
// code needs a byte and the input buffer is empty. While eight bytes stand in the buffer it
// takes them at once; the bits above the count are then the next input bits, so a later
// byte ORed in over them changes nothing. Handing back, it returns the whole bytes it took
// ahead, so that a data descriptor behind the data is read from where the shared reader
// would stand.
//
// A refill that finds the input exhausted spends the budget: the code being read is
// finished from the bytes served again, and no other follows. Tested there, at the refill,
// the end of the input costs the loop over the codes nothing.
class CodeReader {
 public:
  // Counted in 64 bits: every compressed size has its budget, none wraps.
  explicit CodeReader(int32_t compressedSize) : budget_(int64_t{compressedSize} * 8) {}
  ~CodeReader() {
    const unsigned ahead = count_ / 8;
    pos_ -= static_cast<int>(ahead);
    count_ -= ahead * 8;
    State.BitBuffer = static_cast<uint32_t>(bits_ & ((uint64_t{1} << count_) - 1));
    State.BitCount = static_cast<uint8_t>(count_);
    State.InputPos = static_cast<int16_t>(pos_);
  }
  CodeReader(const CodeReader&) = delete;
  CodeReader& operator=(const CodeReader&) = delete;

  // True while the budget holds a code of this width.
  bool Holds(int width) const { return width <= budget_; }
  int Read(int width) {
    if (count_ < static_cast<unsigned>(width)) Fill(static_cast<unsigned>(width));
    const int code = static_cast<int>(bits_ & BitMasks[width]);
    bits_ >>= width;
    count_ -= static_cast<unsigned>(width);
    budget_ -= width;
    return code;
  }

 private:
  void Fill(unsigned width) {
    if (last_ - pos_ >= 7) {
      const uint8_t* const at = State.InputBuffer + pos_;
      uint64_t next = 0;
      if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&next, at, 8);
      else
        for (int i = 7; i >= 0; --i) next = next << 8 | at[i];
      bits_ |= next << count_;
      const unsigned taken = (63 - count_) / 8;
      pos_ += static_cast<int>(taken);
      count_ += taken * 8;
      return;
    }
    while (count_ < width) {
      if (pos_ > last_) {
        State.InputPos = static_cast<int16_t>(pos_);
        FillInputBuffer();
        if (State.InputExhausted) budget_ = 0;
        pos_ = State.InputPos;
        last_ = State.InputLast;
      }
      bits_ |= static_cast<uint64_t>(State.InputBuffer[pos_++]) << count_;
      count_ += 8;
    }
  }

  int64_t budget_;
  uint64_t bits_ = State.BitBuffer;
  unsigned count_ = State.BitCount;
  int pos_ = State.InputPos;
  int last_ = State.InputLast;
};

// Partial clearing: every code in use that is no other code's prefix becomes free, also one
// above the free head (freed by an earlier clear and defined again since, or left in use
// while lower codes were freed). The free codes up to the highest ever defined are then
// chained anew in increasing order, ahead of those never defined (every code above the
// highest defined is free and chained as at the start), so the work grows with the codes
// defined, not with the table. The flags take the string stack's slots, which are empty
// between codes. A code in use may have a free code for its prefix (only a damaged stream
// does that); that code stays free and on the list. Returns the new free head.
int PruneShrinkCodes(uint8_t* window, int highest) {
  // Without branches: which codes are leaves follows no pattern a predictor could learn.
  uint8_t* const isPrefix = window + StackAt + 1;  // one per code 257..highest
  constexpr int Unused = StackEmpty - 1;           // the last slot, never a code's flag
  std::memset(isPrefix, 0, static_cast<size_t>(highest - ControlCode));
  const unsigned span = static_cast<unsigned>(highest - FirstTableCode);
  for (int c = FirstTableCode; c <= highest; ++c) {
    const unsigned at = static_cast<unsigned>(LoadPrefix(window, c) - FirstTableCode);
    isPrefix[at <= span ? at : Unused] = 1;
  }
  int next = highest + 1;
  for (int c = highest; c >= FirstTableCode; --c) {
    const int entry = LoadPrefix(window, c);
    const int kept = -((entry >= 0) & (isPrefix[c - FirstTableCode] != 0));  // all ones, or 0
    StorePrefix(window, c, (entry & kept) | (-next & ~kept));
    next = (next & kept) | (c & ~kept);
  }
  return next;
}

// The decoder's state for one member, and its routines. A local object whose address never
// leaves it, so that its fields live in registers: stores into the window cannot touch them.
class Unshrinker {
 public:
  int Expand();

 private:
  int Run(CodeReader& in);
  int16_t Prefix(int code) const { return LoadPrefix(window_, code); }
  uint8_t& Suffix(int code) { return window_[SuffixTableAt + (code - FirstTableCode)]; }

  bool FlushShrinkOutput() { return FlushWindow(static_cast<uint16_t>(outputCount_)); }
  // Once the block is full it is written and emptied, also when the write fails.
  bool BlockWritten() {
    if (outputCount_ < OutputBlockSize) return true;
    const bool written = FlushShrinkOutput();
    outputCount_ = 0;
    return written;
  }
  bool PutShrinkByte(uint8_t b) {
    window_[outputCount_++] = b;
    return BlockWritten();
  }
  bool PutStackBytes(int top);
  int PutString(int code);

  uint8_t* const window_ = State.OutputWindow;
  int width_ = FirstWidth;
  int previousCode_ = 0;
  uint8_t firstByte_ = 0;  // the first byte of the string decoded last
  int outputCount_ = 0;    // bytes waiting in the output block
  int freeHead_ = FirstTableCode;
  int highestDefined_ = ControlCode;
};

// The bytes of the string stack above top, as a run of PutShrinkByte calls would put them.
bool Unshrinker::PutStackBytes(int top) {
  const uint8_t* from = window_ + StackAt + top + 1;
  int left = StackEmpty - top;
  if (outputCount_ + left < OutputBlockSize) {  // the common case: the block does not fill
    std::memcpy(window_ + outputCount_, from, static_cast<size_t>(left));
    outputCount_ += left;
    return true;
  }
  while (left > 0) {
    const int n = left < OutputBlockSize - outputCount_ ? left : OutputBlockSize - outputCount_;
    std::memcpy(window_ + outputCount_, from, static_cast<size_t>(n));
    outputCount_ += n;
    from += n;
    left -= n;
    if (!BlockWritten()) return false;
  }
  return true;
}

// Expands a table code onto the stack and puts its string out. A code still free is the one
// this step defines: the previous string followed by its own first byte. Every walk ends at
// a literal in a table built from a sound stream; one that would need more slots than the
// stack holds goes round a loop only a damaged stream can make. The stack is empty after.
int Unshrinker::PutString(int code) {
  uint8_t* const stack = window_ + StackAt;
  int top = StackEmpty;
  int at = code;
  if (Prefix(code) < 0) {
    stack[top--] = firstByte_;
    at = previousCode_;
  }
  while (at > ControlCode) {
    if (top == 0) return ExtractArchiveError;
    stack[top--] = Suffix(at);
    at = Prefix(at);
  }
  firstByte_ = static_cast<uint8_t>(at);
  if (!PutShrinkByte(firstByte_) || !PutStackBytes(top)) return ExtractWriteError;
  return ExtractOk;
}

int Unshrinker::Expand() {
  std::memset(window_, 0, OutputWindowSize);
  for (int c = FirstTableCode; c <= LastTableCode; ++c) StorePrefix(window_, c, -(c + 1));
  CodeReader in(State.CompressedSize);
  const int result = Run(in);
  // Input that ran out ends the member as it ends one of the other methods, whatever the
  // bytes served again made of the last code; an abort or a failed write stays as it is.
  if (State.InputExhausted && (result == ExtractOk || result == ExtractArchiveError))
    return ExtractReadError;
  return result;
}

int Unshrinker::Run(CodeReader& in) {
  // Data too short for one code holds none: the member is empty.
  if (!in.Holds(FirstWidth)) return FlushShrinkOutput() ? ExtractOk : ExtractWriteError;

  // The first code is a literal, and defines nothing.
  previousCode_ = in.Read(FirstWidth);
  firstByte_ = static_cast<uint8_t>(previousCode_);
  if (!PutShrinkByte(firstByte_)) return ExtractWriteError;

  while (!State.AbortRequested && in.Holds(width_)) {
    const int code = in.Read(width_);
    if (code == ControlCode) {
      const int sub = in.Read(width_);
      if (sub == SubCodeWiden) {
        if (++width_ > LastWidth) return ExtractArchiveError;
      } else if (sub == SubCodePrune) {
        freeHead_ = PruneShrinkCodes(window_, highestDefined_);
      } else {
        return ExtractArchiveError;
      }
      continue;
    }
    if (code < ControlCode) {
      firstByte_ = static_cast<uint8_t>(code);
      if (!PutShrinkByte(firstByte_)) return ExtractWriteError;
    } else if (const int r = PutString(code); r != ExtractOk) {
      return r;
    }
    if (freeHead_ < TableFull) {
      const int added = freeHead_;
      freeHead_ = -Prefix(added);
      if (added > highestDefined_) highestDefined_ = added;
      StorePrefix(window_, added, previousCode_);
      Suffix(added) = firstByte_;
    }
    previousCode_ = code;
  }
  if (State.AbortRequested) return ExtractUserAbort;
  return FlushShrinkOutput() ? ExtractOk : ExtractWriteError;
}

}  // namespace

int ExpandShrunkMember() {
  // The end is known only from the compressed size.
  if (State.CompressedSize == UnknownSizeSentinel) return ExtractUnsupported;
  ResetBitReader();
  Unshrinker decoder;
  return decoder.Expand();
}

}  // namespace archive
