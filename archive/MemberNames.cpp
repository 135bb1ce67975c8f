#include "archive/MemberNames.h"

#include <string>

#include "rtl/Strings.h"

namespace archive {
namespace {

// Windows compares a component with the device names up to its first "." or ":", without
// the spaces before it, and its letters without case.
bool NamesDevice(std::string_view component) {
  std::string_view base = component.substr(0, component.find_first_of(".:"));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  const std::string name = rtl::UpperCase(base);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (name == device) return true;
  if (name.size() != 4 || (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "LPT") != 0))
    return false;
  const auto digit = static_cast<unsigned char>(name[3]);
  return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

// The system splits at "/" as well as at "\".
constexpr std::string_view kSeparators = "\\/";

}  // namespace

bool HasParentStep(std::string_view name) {
  for (size_t start = 0;;) {
    const size_t end = name.find('\\', start);
    if (name.substr(start, end - start) == "..") return true;  // to the end at npos
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

bool HasDeviceComponent(std::string_view name) {
  for (size_t start = 0;;) {
    const size_t end = name.find_first_of(kSeparators, start);
    if (NamesDevice(name.substr(start, end - start))) return true;  // to the end at npos
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

bool LeavesTargetFolder(std::string_view name) {
  return HasParentStep(name) || name.find(':') != std::string_view::npos ||
         HasDeviceComponent(name);
}

bool IsRefusedOutputName(std::string_view name) {
  const size_t separator = name.find_first_of(kSeparators);
  const bool colonPastFirst =
      separator != std::string_view::npos && name.find(':', separator) != std::string_view::npos;
  return colonPastFirst || HasDeviceComponent(name);
}

}  // namespace archive
