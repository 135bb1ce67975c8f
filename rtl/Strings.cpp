/*
 * Changes the case of ASCII letters only and splits paths at the last backslash or colon. The
 * folder and name helpers share one separator search, and the extension helper uses the same
 * search to reject a dot that lies inside a folder part.
 */
#include "rtl/Strings.h"

namespace rtl {
namespace {

// Either separator counts, so "C:Vorlek.exe" splits right after the drive colon into "C:" and
// "Vorlek.exe".
size_t LastSeparator(std::string_view path) { return path.find_last_of("\\:"); }

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string LowerCase(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string ExtractFilePath(std::string_view path) {
  size_t sep = LastSeparator(path);
  return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

std::string ExtractFileName(std::string_view path) {
  size_t sep = LastSeparator(path);
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string ExtractFileExt(std::string_view path) {
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  size_t sep = LastSeparator(path);
  // Example: in "a.b\Vorlek" the dot is at 1 and the separator at 3, so the dot belongs to a
  // folder and there is no extension.
  if (sep != std::string_view::npos && sep > dot) return {};
  return std::string(path.substr(dot));
}

}  // namespace rtl
