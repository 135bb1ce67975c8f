// The run-time library's exceptions. Texts are byte strings in the ANSI code page.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace rtl {

// Base of every exception the run-time and class library layers raise; carries the text
// that the default handler shows.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// A failed file operation; ErrorCode is the I/O result (system numbering, or 100 to 103 for
// the run-time library's own end-of-file, write, unassigned and not-open errors).
class EInOutError : public Exception {
 public:
  explicit EInOutError(uint32_t code);
  uint32_t ErrorCode() const { return code_; }

 private:
  uint32_t code_;
};

class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
};

// The text of an I/O result as the run-time library words it.
std::string InOutErrorText(uint32_t code);

// Runtime I/O results of the run-time library's own, beside the system's codes.
inline constexpr uint32_t kIoReadBeyondEnd = 100;
inline constexpr uint32_t kIoDiskWrite = 101;
inline constexpr uint32_t kIoFileNotAssigned = 102;
inline constexpr uint32_t kIoFileNotOpen = 103;
inline constexpr uint32_t kIoNotOpenForInput = 104;
inline constexpr uint32_t kIoNotOpenForOutput = 105;

}  // namespace rtl
