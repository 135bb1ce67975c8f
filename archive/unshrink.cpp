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
// 8191, the highest that 13 bits can send, as the writers of the format do: a code 8192
// would keep its prefix from being cleared where they clear it, and every code after would
// be defined one place off. The free head is 8192 when the table is full, and the entry of
// code 8192 is never used. The entries sit at odd addresses: read and written with memcpy.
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

// The decoder's state for one member.
struct ShrinkState {
  int Width = FirstWidth;
  int PreviousCode = 0;
  uint8_t FirstByte = 0;  // the first byte of the string decoded last
  int StackTop = StackEmpty;
  int OutputCount = 0;  // bytes waiting in the output block
  int16_t FreeHead = FirstTableCode;
};

ShrinkState Shrink;

inline uint8_t* Window() { return State.OutputWindow; }

inline int16_t Prefix(int code) {
  int16_t v;
  std::memcpy(&v, Window() + PrefixTableAt + 2 * (code - FirstTableCode), 2);
  return v;
}
inline void SetPrefix(int code, int16_t v) {
  std::memcpy(Window() + PrefixTableAt + 2 * (code - FirstTableCode), &v, 2);
}
inline uint8_t& Suffix(int code) { return Window()[SuffixTableAt + (code - FirstTableCode)]; }

int ReadCode(int width) {
  NeedBits(static_cast<uint8_t>(width));
  const int code = static_cast<int>(State.BitBuffer & BitMasks[width]);
  DropBits(static_cast<uint8_t>(width));
  return code;
}

bool FlushShrinkOutput() { return FlushWindow(static_cast<uint16_t>(Shrink.OutputCount)); }

// Once the block is full it is written and emptied, also when the write fails.
bool BlockWritten() {
  if (Shrink.OutputCount < OutputBlockSize) return true;
  const bool written = FlushShrinkOutput();
  Shrink.OutputCount = 0;
  return written;
}

bool PutShrinkByte(uint8_t b) {
  Window()[Shrink.OutputCount++] = b;
  return BlockWritten();
}

// The bytes of the string stack, from the slot above the top to the bottom, as a run of
// PutShrinkByte calls would put them; the stack is empty afterwards.
bool PutStackBytes() {
  const uint8_t* from = Window() + StackAt + Shrink.StackTop + 1;
  int left = StackEmpty - Shrink.StackTop;
  Shrink.StackTop = StackEmpty;
  while (left > 0) {
    const int n =
        left < OutputBlockSize - Shrink.OutputCount ? left : OutputBlockSize - Shrink.OutputCount;
    std::memcpy(Window() + Shrink.OutputCount, from, static_cast<size_t>(n));
    Shrink.OutputCount += n;
    from += n;
    left -= n;
    if (!BlockWritten()) return false;
  }
  return true;
}

// Partial clearing: every code in use that is no other code's prefix becomes free, also one
// above the free head (freed by an earlier clear and defined again since, or left in use
// while lower codes were freed). The free codes are then chained anew in increasing order.
// The flags take the string stack's slots, which are empty between codes. A code in use
// may have a free code for its prefix (only a damaged stream does that); that code stays
// free and on the list.
void PruneShrinkCodes() {
  uint8_t* const isPrefix = Window() + StackAt + 1;  // one per code 257..8191
  std::memset(isPrefix, 0, TableFull - FirstTableCode);
  for (int c = FirstTableCode; c < TableFull; ++c)
    if (const int p = Prefix(c); p >= FirstTableCode) isPrefix[p - FirstTableCode] = 1;
  int next = TableFull;
  for (int c = TableFull - 1; c >= FirstTableCode; --c) {
    if (Prefix(c) >= 0 && isPrefix[c - FirstTableCode]) continue;
    SetPrefix(c, static_cast<int16_t>(-next));
    next = c;
  }
  Shrink.FreeHead = static_cast<int16_t>(next);
}

// Expands a table code onto the stack and puts its string out. A code still free is the one
// this step defines: the previous string followed by its own first byte. Every walk ends at
// a literal in a table built from a sound stream; one that would need more slots than the
// stack holds goes round a loop only a damaged stream can make.
int PutString(int code) {
  uint8_t* const stack = Window() + StackAt;
  int top = Shrink.StackTop;
  int at = code;
  if (Prefix(code) < 0) {
    stack[top--] = Shrink.FirstByte;
    at = Shrink.PreviousCode;
  }
  while (at > ControlCode) {
    if (top == 0) return ExtractArchiveError;
    stack[top--] = Suffix(at);
    at = Prefix(at);
  }
  Shrink.StackTop = top;
  Shrink.FirstByte = static_cast<uint8_t>(at);
  if (!PutShrinkByte(Shrink.FirstByte) || !PutStackBytes()) return ExtractWriteError;
  return ExtractOk;
}

}  // namespace

int ExpandShrunkMember() {
  // The end is known only from the compressed size.
  if (State.CompressedSize == UnknownSizeSentinel) return ExtractUnsupported;
  ResetBitReader();
  std::memset(Window(), 0, OutputWindowSize);
  for (int c = FirstTableCode; c <= LastTableCode; ++c)
    SetPrefix(c, static_cast<int16_t>(-(c + 1)));
  Shrink = ShrinkState{};

  // Counted in 64 bits: every compressed size has its budget, none wraps.
  int64_t budget = static_cast<int64_t>(State.CompressedSize) * 8 - FirstWidth;
  // Data too short for one code holds none: the member is empty.
  if (budget < 0) return FlushShrinkOutput() ? ExtractOk : ExtractWriteError;

  // The first code is a literal, and defines nothing.
  Shrink.PreviousCode = ReadCode(FirstWidth);
  Shrink.FirstByte = static_cast<uint8_t>(Shrink.PreviousCode);
  if (!PutShrinkByte(Shrink.FirstByte)) return ExtractWriteError;

  while (!State.AbortRequested && Shrink.Width <= budget) {
    const int code = ReadCode(Shrink.Width);
    budget -= Shrink.Width;
    if (code == ControlCode) {
      const int sub = ReadCode(Shrink.Width);
      budget -= Shrink.Width;
      if (sub == SubCodeWiden) {
        if (++Shrink.Width > LastWidth) return ExtractArchiveError;
      } else if (sub == SubCodePrune) {
        PruneShrinkCodes();
      } else {
        return ExtractArchiveError;
      }
      continue;
    }
    if (code < ControlCode) {
      Shrink.FirstByte = static_cast<uint8_t>(code);
      if (!PutShrinkByte(Shrink.FirstByte)) return ExtractWriteError;
    } else if (const int r = PutString(code); r != ExtractOk) {
      return r;
    }
    if (Shrink.FreeHead < TableFull) {
      const int added = Shrink.FreeHead;
      Shrink.FreeHead = static_cast<int16_t>(-Prefix(added));
      SetPrefix(added, static_cast<int16_t>(Shrink.PreviousCode));
      Suffix(added) = Shrink.FirstByte;
    }
    Shrink.PreviousCode = code;
  }
  if (State.AbortRequested) return ExtractUserAbort;
  return FlushShrinkOutput() ? ExtractOk : ExtractWriteError;
}

}  // namespace archive
