/*
 * Turns an I/O result into the text the run-time library shows, and builds EInOutError from that
 * text and the code.
 */
#include "rtl/SysUtils.h"

#include <cstdio>

namespace rtl {

std::string InOutErrorText(uint32_t code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 15: return "Invalid drive";
    case 19: return "Disk is write-protected";
    case 21: return "Drive not ready";
    case 32: return "Sharing violation";
    case 100: return "Read beyond end of file";
    // 101, the library's own disk-write code, and 112, the system's disk-full code, share one
    // text.
    case 101:
    case 112: return "Disk full";
    case 102: return "File not assigned";
    case 103: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    case 123: return "Invalid filename";
    case 206: return "File name too long";
    default: break;
  }
  // Any other code falls back to its number, for example 87 gives "I/O error 87"; 32 bytes hold
  // the prefix and any 32-bit value.
  char text[32];
  std::snprintf(text, sizeof text, "I/O error %u", static_cast<unsigned>(code));
  return text;
}

EInOutError::EInOutError(uint32_t code) : Exception(InOutErrorText(code)), code_(code) {}

}  // namespace rtl
