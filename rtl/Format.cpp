#include "rtl/Format.h"

#include <cmath>

#include "rtl/os.h"

namespace rtl {
namespace {

bool IsDigitPlace(char c) { return c == '#' || c == '0' || c == ','; }

}  // namespace

std::string FormatFloat(const std::string& pattern, double value, const std::string& separator) {
  size_t first = 0;
  while (first < pattern.size() && !IsDigitPlace(pattern[first])) ++first;
  size_t last = first;
  while (last < pattern.size() && IsDigitPlace(pattern[last])) ++last;
  size_t required = 0;
  bool grouped = false;
  for (size_t i = first; i < last; ++i) {
    if (pattern[i] == '0') ++required;
    if (pattern[i] == ',') grouped = true;
  }

  double rounded = std::round(value);  // halves away from zero
  bool negative = rounded < 0;
  std::string digits;
  for (double v = std::fabs(rounded); v >= 1; v = std::floor(v / 10))
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(std::fmod(v, 10))));
  if (digits.size() < required) digits.insert(0, required - digits.size(), '0');

  // The sign goes first rather than being inserted afterwards: GCC 12 at -O3 takes such an
  // insert for an overlapping copy (-Wrestrict).
  std::string number = negative && !digits.empty() ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (grouped && i > 0 && (digits.size() - i) % 3 == 0) number += separator;
    number += digits[i];
  }
  return pattern.substr(0, first) + number + pattern.substr(last);
}

std::string FormatFloat(const std::string& pattern, double value) {
  return FormatFloat(pattern, value, os::ThousandSeparator());
}

}  // namespace rtl
