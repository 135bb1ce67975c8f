// The run-time library's untyped file of 1-byte records, used with I/O checking off: every
// operation returns its I/O result (0 = done, else a system error code or one of the
// run-time library's own codes of SysUtils.h) instead of raising.
//
// One open file per object; the object closes nothing by itself, as a file variable would
// not. Not thread-safe.
#pragma once

#include <cstdint>

#include "rtl/os.h"

namespace rtl {

class UntypedFile {
 public:
  // Opens an existing file for reading only, shared for reading and writing.
  uint32_t Reset(const char* name);
  // Creates the file, or truncates an existing one, for reading and writing.
  uint32_t Rewrite(const char* name);
  // Reads up to n bytes at the current position; got is the count read (fewer at the end
  // of the file, which is no error).
  uint32_t BlockRead(void* buffer, uint32_t n, uint32_t& got);
  // Writes n bytes at the current position; put is the count written. A short write (a
  // full disk) gives kIoDiskWrite.
  uint32_t BlockWrite(const void* buffer, uint32_t n, uint32_t& put);
  // Moves to record (byte) pos from the start.
  uint32_t Seek(int64_t pos);
  uint32_t FileSize(int64_t& size);
  // A file that is not open gives kIoFileNotOpen.
  uint32_t Close();
  bool IsOpen() const { return file_.IsOpen(); }

 private:
  os::File file_;
};

}  // namespace rtl
