// The run-time library's text file: lines of bytes as held, no code-page conversion.
//
// Writing is buffered and ends every line with CR LF. Reading follows the list reader's
// rules: a line is the bytes up to the next CR; that CR and one LF right after it are
// consumed with the line; a lone LF is an ordinary byte of the line; a byte 1Ah, or the end
// of the file, ends the text. Every failure raises EInOutError with the I/O result.
//
// One open file per object. Not thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "rtl/os.h"

namespace rtl {

class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  // Writes out what is still buffered and closes, passing over any failure: a list that
  // was never closed keeps every line it was given.
  ~TextFile();

  // Creates the file, or truncates an existing one, for writing.
  void Rewrite(const std::string& name);
  // Opens an existing file for reading.
  void Reset(const std::string& name);

  void Write(std::string_view text);
  void WriteLine(std::string_view line);
  // Writes out what is buffered, so the file holds every line given so far even if the
  // program ends without closing it (what the system caches further is its own affair).
  void Flush();
  // The next line without its end; the empty text at the end of the text.
  std::string ReadLine();
  // True at the end of the file or at a byte 1Ah.
  bool Eof();
  // Writes out the buffer (when writing) and closes; a file that is not open raises too.
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }

 private:
  enum class Mode { kClosed, kRead, kWrite };
  static constexpr size_t kBufferSize = 4096;

  void Open(const std::string& name, Mode mode);
  void Require(Mode mode) const;
  void WriteBuffer();
  // Makes sure a byte is buffered; false at the end of the file.
  bool Fill();

  os::File file_;
  Mode mode_ = Mode::kClosed;
  std::string buffer_;
  size_t pos_ = 0;  // next unread byte of buffer_ when reading
};

}  // namespace rtl
