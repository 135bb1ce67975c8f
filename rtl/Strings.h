// String helpers of the run-time library. Texts are 8-bit bytes in the ANSI code page;
// case changes touch only the ASCII letters, so ą, Ż and the like stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// a to z become A to Z; every other byte is kept.
std::string UpperCase(std::string_view text);
// A to Z become a to z; every other byte is kept.
std::string LowerCase(std::string_view text);
// The folder part of a path: up to and including the last "\" or ":"; empty without one.
std::string ExtractFilePath(std::string_view path);
// What follows the last "\" or ":".
std::string ExtractFileName(std::string_view path);
// From the last "." to the end, when no "\" or ":" follows that dot; else empty.
std::string ExtractFileExt(std::string_view path);

}  // namespace rtl
