// Number formatting of the run-time library.
#pragma once

#include <string>

namespace rtl {

// Formats value by a pattern of digit places and literal text, as "#,### KB": "#" is an
// optional digit place, "0" a required one, a "," among them groups the digits by threes
// with the thousands separator; the value is taken to the nearest whole number (a half goes
// away from zero). Other characters are copied as they stand. A value that rounds to 0 with
// optional places only prints no digits at all.
std::string FormatFloat(const std::string& pattern, double value, const std::string& separator);
// The same with the user's locale thousands separator.
std::string FormatFloat(const std::string& pattern, double value);

}  // namespace rtl
