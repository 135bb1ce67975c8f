// The shared extraction state and the small operations every decoder works with. Internal
// to the archive reader: ExtractMember sets the state up, a decoder reads the member's
// data through the bit reader and hands finished output to FlushWindow.
#pragma once

#include <cstdint>

#include "archive/ReadAheadFile.h"
#include "archive/unzip.h"
#include "rtl/os.h"

namespace archive {

inline constexpr int InputBufferSize = 2048;
inline constexpr int OutputWindowSize = 32768;
// Sizes assumed for a compressed member whose sizes follow in a data descriptor.
inline constexpr int32_t UnknownSizeSentinel = 0x7FFFFF9B;

// BitMasks[n] == 2^n - 1.
inline constexpr uint16_t BitMasks[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F,
                                          0x003F, 0x007F, 0x00FF, 0x01FF, 0x03FF, 0x07FF,
                                          0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

struct ExtractionState {
  uint8_t InputBuffer[InputBufferSize];
  int16_t InputPos = 0;    // next byte to take from InputBuffer
  int32_t InputLast = -1;  // last valid byte; -1: empty, the next read refills
  uint32_t BitBuffer = 0;  // pending input bits, the next bit of the stream is bit 0
  uint8_t BitCount = 0;
  uint8_t* OutputWindow = nullptr;  // OutputWindowSize bytes, zeroed for each member
  uint16_t WindowPos = 0;
  ReadAheadFile ArchiveFile;  // the archive, read ahead in large blocks
  rtl::os::File OutputFile;
  int32_t CompressedSize = 0;
  int32_t UncompressedSize = 0;
  int32_t BytesRead = 0;  // compressed bytes read for this member so far
  int16_t LastPercent = 0;
  uint32_t RunningCrc = 0;
  // Where the local header gives the sizes, output past UncompressedSize is damage:
  // FlushWindow writes none of it and marks the member.
  bool OutputLimited = false;
  bool OutputOverrun = false;
  int64_t BytesWritten = 0;  // passed to FlushWindow for this member
  uint16_t MemberFlags = 0;
  bool AbortRequested = false;
  bool InputExhausted = false;
  uintptr_t NotifyWindow = 0;  // a whole window handle: a cut one reaches the wrong window
  int16_t NotifyId = 0;
  bool ExtractInProgress = false;
  uint32_t LastPumpTick = 0;
};

// The one set of extraction state of the process.
extern ExtractionState State;

// Empties the input buffer and the bit buffer and sets WindowPos to 0.
void ResetBitReader();
// Refills InputBuffer from the archive's current position (pumps messages, reports
// progress); once more than CompressedSize + 2 bytes were read (and the 8 bytes a data
// descriptor needs, when one follows) it serves the buffer again and sets InputExhausted.
void FillInputBuffer();

inline uint8_t ReadInputByte() {
  if (State.InputPos > State.InputLast) FillInputBuffer();
  return State.InputBuffer[State.InputPos++];
}

// Afterwards the low n bits of BitBuffer (n at most 25) are the next n bits of the stream.
inline void NeedBits(uint8_t n) {
  while (State.BitCount < n) {
    State.BitBuffer |= static_cast<uint32_t>(ReadInputByte()) << State.BitCount;
    State.BitCount += 8;
  }
}

inline void DropBits(uint8_t n) {
  State.BitBuffer >>= n;
  State.BitCount -= n;
}

// Writes the first n bytes of OutputWindow to OutputFile and folds them into RunningCrc
// (in every case); true when all n bytes were written. Bytes beyond the declared size of a
// limited member are neither written nor folded in: the member is marked overrun, the
// call answers false and the decoder stops as on a failed write.
bool FlushWindow(uint16_t n);
// Folds n bytes into RunningCrc.
void UpdateCrc32(const void* data, int32_t n);
// Dispatches every queued message of the thread (Windows); records the tick count.
void PumpMessages();
// Recomputes the percentage read and, when it changed, notifies or polls the abort key.
void ReportProgress();

}  // namespace archive
