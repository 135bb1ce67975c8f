// For tests: a registry key with everything below it as one value that compares exactly,
// written and read through the wide interface, so that no name or text passes through a
// code page on the way. Every failure to read or write throws, so a test cannot pass on
// what it did not see.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace classlib::testing {

// A value's type and its data as stored. A key itself is an entry with the default here.
struct RegData {
  DWORD type = REG_NONE;
  std::string bytes;
  bool operator==(const RegData&) const = default;
};
void PrintTo(const RegData& data, std::ostream* os);

// A key's path relative to the tree's top ("" for the top, "a\b" below it) and, for a
// value, its name ("" for the default value); no name stands for the key itself.
using RegEntry = std::pair<std::wstring, std::optional<std::wstring>>;
using RegistryTree = std::map<RegEntry, RegData>;

inline RegEntry KeyEntry(std::wstring path) { return {std::move(path), std::nullopt}; }
inline RegEntry ValueEntry(std::wstring path, std::wstring name) {
  return {std::move(path), std::move(name)};
}

// Typed data from UTF-16 text, as stored: every character, then one zero character.
RegData WideText(DWORD type, std::wstring_view text);
// REG_SZ data as the ANSI interface stores text in the code page with its zero byte.
RegData AnsiText(std::string_view text);

// Everything below path; empty when the key does not exist.
RegistryTree ReadTree(HKEY root, const std::wstring& path);
RegistryTree ReadTree(HKEY root, const std::string& path);
// Creates every key and sets every value of tree below path.
void WriteTree(HKEY root, const std::wstring& path, const RegistryTree& tree);

// A value's type and data as the ANSI interface gives them (texts in the code page);
// nothing when the key or the value does not exist.
std::optional<RegData> AnsiValue(HKEY root, const std::string& path, const std::string& name);

}  // namespace classlib::testing
