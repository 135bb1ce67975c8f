/*
 * Converts text between the ANSI code page and UTF-16 in two passes: one call measures the result,
 * a second fills a buffer of that size.
 */
#include "classlib/Wide.h"

#include <windows.h>

namespace classlib {

std::wstring AnsiToWide(std::string_view text) {
  // A zero length would make the measuring call fail, so empty input returns early.
  if (text.empty()) return {};
  // The length is passed explicitly, so embedded zero bytes convert too and no terminator is
  // added.
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), n);
  return wide;
}

std::string WideToAnsi(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), size, ansi.data(), n, nullptr, nullptr);
  return ansi;
}

}  // namespace classlib
