#include "archive/ReadAheadFile.h"

#include <algorithm>
#include <cstring>

namespace os = rtl::os;

namespace archive {

uint32_t ReadAheadFile::Open(const char* name) {
  if (file_.IsOpen()) Close();
  Forget(0);
  return os::OpenRead(name, file_);
}

uint32_t ReadAheadFile::Close() {
  Forget(0);
  return os::Close(file_);
}

void ReadAheadFile::Forget(int64_t pos) {
  blockStart_ = pos;
  filled_ = at_ = 0;
  nextSize_ = kFirstBlock;
}

uint32_t ReadAheadFile::NextBlock() {
  blockStart_ += filled_;
  filled_ = at_ = 0;
  const uint32_t size = nextSize_;
  nextSize_ = std::min(nextSize_ * 2, kLargestBlock);
  return os::Read(file_, block_, size, filled_);
}

uint32_t ReadAheadFile::Read(void* buffer, uint32_t n, uint32_t& got) {
  got = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (got < n) {
    if (at_ == filled_) {
      if (NextBlock() != os::kOk) {
        // The block may have failed on bytes beyond this request: read only the rest of
        // the request, from where it stands, so that the outcome is the request's own.
        const int64_t pos = blockStart_;
        Forget(pos);
        if (uint32_t sought = os::Seek(file_, pos); sought != os::kOk) return sought;
        uint32_t direct = 0;
        const uint32_t r = os::Read(file_, out + got, n - got, direct);
        got += direct;
        blockStart_ = pos + direct;
        return r;
      }
      if (filled_ == 0) break;  // the end of the file
    }
    const uint32_t take = std::min(n - got, filled_ - at_);
    std::memcpy(out + got, block_ + at_, take);
    at_ += take;
    got += take;
  }
  return os::kOk;
}

uint32_t ReadAheadFile::Seek(int64_t pos) {
  if (file_.IsOpen() && pos >= blockStart_ && pos <= blockStart_ + filled_) {
    at_ = static_cast<uint32_t>(pos - blockStart_);
    return os::kOk;
  }
  const uint32_t r = os::Seek(file_, pos);
  if (r == os::kOk) Forget(pos);
  return r;
}

}  // namespace archive
