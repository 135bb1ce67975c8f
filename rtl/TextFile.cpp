/*
 * Implements TextFile over the OS seam with a single buffer_ used in both directions. Writing
 * appends to it and hands it to the system once it reaches kBufferSize, or on Flush and Close.
 * Reading refills it one block at a time while pos_ walks through it. Open resets mode_, buffer_
 * and pos_, so one object can be reopened in either mode, and each public operation checks mode_
 * first so that a wrong mode raises before the file is touched.
 */
#include "rtl/TextFile.h"

#include "rtl/SysUtils.h"

namespace rtl {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfText = '\x1a';

void Check(uint32_t result) {
  if (result != os::kOk) throw EInOutError(result);
}

}  // namespace

TextFile::~TextFile() {
  if (!file_.IsOpen()) return;
  if (mode_ == Mode::kWrite && !buffer_.empty()) {
    uint32_t put = 0;
    os::Write(file_, buffer_.data(), static_cast<uint32_t>(buffer_.size()), put);
  }
  os::Close(file_);
}

void TextFile::Open(const std::string& name, Mode mode) {
  // Closing a writer first writes out its buffer; if that fails, the raise comes before the new
  // file is tried.
  if (file_.IsOpen()) Close();
  os::File f;
  // The handle reaches file_ only after Check, so a failed open leaves the object closed.
  Check(mode == Mode::kWrite ? os::CreateReadWrite(name.c_str(), f)
                             : os::OpenRead(name.c_str(), f));
  file_ = f;
  mode_ = mode;
  buffer_.clear();
  pos_ = 0;
}

void TextFile::Rewrite(const std::string& name) { Open(name, Mode::kWrite); }

void TextFile::Reset(const std::string& name) { Open(name, Mode::kRead); }

void TextFile::Require(Mode mode) const {
  if (mode_ == Mode::kClosed) throw EInOutError(kIoFileNotOpen);
  if (mode_ != mode)
    throw EInOutError(mode == Mode::kRead ? kIoNotOpenForInput : kIoNotOpenForOutput);
}

void TextFile::WriteBuffer() {
  if (buffer_.empty()) return;
  uint32_t put = 0;
  uint32_t result = os::Write(file_, buffer_.data(), static_cast<uint32_t>(buffer_.size()), put);
  // Only the bytes the system took leave the buffer, so after a failure the rest stays for a later
  // Flush or Close to try again.
  buffer_.erase(0, put);
  Check(result);
}

void TextFile::Write(std::string_view text) {
  Require(Mode::kWrite);
  buffer_.append(text);
  // Example: a buffer of 4090 bytes plus a 10-byte text reaches 4100, so all of it goes out in one
  // write; the buffer can exceed kBufferSize.
  if (buffer_.size() >= kBufferSize) WriteBuffer();
}

void TextFile::WriteLine(std::string_view line) {
  Require(Mode::kWrite);
  buffer_.append(line);
  buffer_.append("\r\n");
  if (buffer_.size() >= kBufferSize) WriteBuffer();
}

void TextFile::Flush() {
  Require(Mode::kWrite);
  WriteBuffer();
}

bool TextFile::Fill() {
  if (pos_ < buffer_.size()) return true;
  buffer_.resize(kBufferSize);
  pos_ = 0;
  uint32_t got = 0;
  uint32_t result = os::Read(file_, buffer_.data(), kBufferSize, got);
  // On a read error the buffer is emptied before raising, so no stale bytes are handed out
  // afterwards.
  buffer_.resize(result == os::kOk ? got : 0);
  Check(result);
  return got != 0;
}

bool TextFile::Eof() {
  Require(Mode::kRead);
  // A 1Ah byte is never consumed, so Eof stays true and ReadLine keeps returning the empty text.
  return !Fill() || buffer_[pos_] == kEndOfText;
}

std::string TextFile::ReadLine() {
  Require(Mode::kRead);
  std::string line;
  while (Fill()) {
    char c = buffer_[pos_];
    if (c == kEndOfText) break;
    ++pos_;
    if (c == kCr) {
      // Fill may read the next block here, so a CR LF split across two reads still ends just one
      // line.
      if (Fill() && buffer_[pos_] == kLf) ++pos_;
      break;
    }
    line.push_back(c);
  }
  return line;
}

void TextFile::Close() {
  // Unlike the destructor, Close raises for a file that is not open.
  if (mode_ == Mode::kClosed) throw EInOutError(kIoFileNotOpen);
  uint32_t flushed = os::kOk;
  if (mode_ == Mode::kWrite) {
    try {
      // A failed flush is held until the handle is closed, then raised ahead of any failure of the
      // close itself.
      WriteBuffer();
    } catch (const EInOutError& e) {
      flushed = e.ErrorCode();
    }
  }
  // The handle goes in every case, so a failed close is not retried on a dead file.
  uint32_t closed = os::Close(file_);
  mode_ = Mode::kClosed;
  buffer_.clear();
  Check(flushed);
  Check(closed);
}

}  // namespace rtl
