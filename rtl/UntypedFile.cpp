/*
 * Wraps the OS seam with calls that return I/O results instead of raising. Every call other than
 * Reset and Rewrite answers kIoFileNotOpen while no handle is held, and any count or size a call
 * outputs is zeroed before that check.
 */
#include "rtl/UntypedFile.h"

#include "rtl/SysUtils.h"

namespace rtl {

uint32_t UntypedFile::Reset(const char* name) {
  // The result of closing the old handle is dropped; the caller gets only the open's result.
  if (file_.IsOpen()) os::Close(file_);  // reopening a file variable closes it first
  return os::OpenRead(name, file_);
}

uint32_t UntypedFile::Rewrite(const char* name) {
  if (file_.IsOpen()) os::Close(file_);
  return os::CreateReadWrite(name, file_);
}

uint32_t UntypedFile::BlockWrite(const void* buffer, uint32_t n, uint32_t& put) {
  put = 0;
  if (!file_.IsOpen()) return kIoFileNotOpen;
  uint32_t r = os::Write(file_, buffer, n, put);
  // A system success that wrote fewer than n bytes becomes kIoDiskWrite; for example n = 5 and put
  // = 3 gives 101.
  return r == 0 && put < n ? kIoDiskWrite : r;
}

uint32_t UntypedFile::BlockRead(void* buffer, uint32_t n, uint32_t& got) {
  got = 0;
  if (!file_.IsOpen()) return kIoFileNotOpen;
  return os::Read(file_, buffer, n, got);
}

uint32_t UntypedFile::Seek(int64_t pos) {
  if (!file_.IsOpen()) return kIoFileNotOpen;
  return os::Seek(file_, pos);
}

uint32_t UntypedFile::FileSize(int64_t& size) {
  size = 0;
  if (!file_.IsOpen()) return kIoFileNotOpen;
  return os::Size(file_, size);
}

uint32_t UntypedFile::Close() {
  if (!file_.IsOpen()) return kIoFileNotOpen;
  return os::Close(file_);
}

}  // namespace rtl
