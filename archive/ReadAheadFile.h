// The archive as the member extraction reads it: a file opened read-only whose bytes come
// from the system in large blocks and are handed out from memory in the small pieces the
// extraction asks for (a 30-byte header, 2048-byte refills, 32 KB stored blocks).
//
// Every request gives what a plain read at the same position would give: the same bytes,
// a short count at the end of the file, and an I/O error for the request whose bytes
// cannot be read, never for an earlier one. Blocks grow from a few KB after each open or
// seek, so a small member costs little more than its own bytes. One open file per object;
// not thread-safe.
#pragma once

#include <cstdint>

#include "rtl/os.h"

namespace archive {

class ReadAheadFile {
 public:
  static constexpr uint32_t kFirstBlock = 8 * 1024;
  static constexpr uint32_t kLargestBlock = 256 * 1024;

  ReadAheadFile() = default;
  ReadAheadFile(const ReadAheadFile&) = delete;
  ReadAheadFile& operator=(const ReadAheadFile&) = delete;

  // Opens an existing file read-only, sharing reading and writing with others.
  uint32_t Open(const char* name);
  // Reads up to n bytes at the current position; got is the count read (fewer only at the
  // end of the file or with an error).
  uint32_t Read(void* buffer, uint32_t n, uint32_t& got);
  // Moves to byte pos from the start; within the bytes at hand without asking the system.
  uint32_t Seek(int64_t pos);
  uint32_t Close();
  bool IsOpen() const { return file_.IsOpen(); }

 private:
  // Reads the next block from the system position, which stands behind the block at hand.
  uint32_t NextBlock();
  void Forget(int64_t pos);

  rtl::os::File file_;
  int64_t blockStart_ = 0;  // file position of block_[0]; the system's stands at its end
  uint32_t filled_ = 0;     // valid bytes in block_
  uint32_t at_ = 0;         // next byte to hand out
  uint32_t nextSize_ = kFirstBlock;
  uint8_t block_[kLargestBlock];
};

}  // namespace archive
