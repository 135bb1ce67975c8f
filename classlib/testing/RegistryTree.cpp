/*
 * Reads a registry key with everything below it into a RegistryTree and writes such a tree back,
 * both through the wide interface. ReadTree opens the top key and ReadKey walks it depth first,
 * with Names listing subkeys and values and ReadData fetching each value whole. WriteTree goes
 * over the map's entries in order and creates each key before setting its values. AnsiValue reuses
 * ReadData through the ANSI overload of Query, so a test can compare the code-page view with what
 * the wide interface stored. Every failure goes through Fail, which throws.
 */
#include "classlib/testing/RegistryTree.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "classlib/Scoped.h"
#include "classlib/Wide.h"

namespace classlib::testing {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::wstring& name, LONG code) {
  throw std::runtime_error(what + " '" + WideToAnsi(name) + "': error " + std::to_string(code));
}

// Joins a relative key path: Below(L"", L"a") is "a" and Below(L"a", L"b") is "a\b", so the top's
// children carry no leading backslash, as RegEntry expects.
std::wstring Below(const std::wstring& path, const std::wstring& name) {
  return path.empty() ? name : path + L"\\" + name;
}

// Every subkey's or value's name of key; buffers grow to whatever the key holds.
std::vector<std::wstring> Names(HKEY key, bool subkeys, const std::wstring& path) {
  std::vector<std::wstring> names;
  std::wstring buffer(256, L'\0');
  for (DWORD i = 0;;) {
    // n goes in as the buffer's capacity in characters and comes back as the name's length without
    // its terminator, so the name is copied with exactly n characters.
    DWORD n = static_cast<DWORD>(buffer.size());
    LONG r = subkeys ? RegEnumKeyExW(key, i, buffer.data(), &n, nullptr, nullptr, nullptr, nullptr)
                     : RegEnumValueW(key, i, buffer.data(), &n, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) return names;
    // The index is not advanced, so the same item is asked for again with twice the room: 256,
    // then 512, then 1024 characters.
    if (r == ERROR_MORE_DATA) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (r != ERROR_SUCCESS) Fail("cannot list the contents of", path, r);
    names.emplace_back(buffer.data(), n);
    ++i;
  }
}

LONG Query(HKEY key, const std::wstring& name, DWORD* type, BYTE* data, DWORD* size) {
  return RegQueryValueExW(key, name.c_str(), nullptr, type, data, size);
}

LONG Query(HKEY key, const std::string& name, DWORD* type, BYTE* data, DWORD* size) {
  return RegQueryValueExA(key, name.c_str(), nullptr, type, data, size);
}

// The value's type and data, read whole; nothing when it does not exist.
template <class Name>
std::optional<RegData> ReadData(HKEY key, const Name& name, const std::wstring& where) {
  RegData data;
  DWORD size = 0;
  // The first query passes no buffer and a size of 0, which only reports the needed size in got.
  // For a 10-byte value, got 10 > 0 sets size to 10 and the second call fills the bytes. A value
  // that grew between the calls starts another round, and an empty value returns after one call
  // with its type and no bytes.
  for (;;) {
    data.bytes.resize(size);
    DWORD got = size;
    LONG r = Query(key, name, &data.type,
                   size ? reinterpret_cast<BYTE*>(data.bytes.data()) : nullptr, &got);
    if (r == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (r == ERROR_MORE_DATA || (r == ERROR_SUCCESS && got > size)) {
      size = got;
      continue;
    }
    if (r != ERROR_SUCCESS) Fail("cannot read the value", where, r);
    data.bytes.resize(got);
    return data;
  }
}

void ReadKey(HKEY key, const std::wstring& path, RegistryTree& tree) {
  // The key's own entry goes in first with default RegData, so a key without values or subkeys
  // still shows in the tree.
  tree[KeyEntry(path)] = {};
  for (const std::wstring& name : Names(key, false, path)) {
    std::optional<RegData> data = ReadData(key, name, path + L"|" + name);
    if (!data) Fail("cannot read the value", path + L"|" + name, ERROR_FILE_NOT_FOUND);
    tree[ValueEntry(path, name)] = *data;
  }
  for (const std::wstring& sub : Names(key, true, path)) {
    HKEY child = nullptr;
    if (LONG r = RegOpenKeyExW(key, sub.c_str(), 0, KEY_READ, &child))
      Fail("cannot open the key", Below(path, sub), r);
    ScopedKey owner(child);
    ReadKey(child, Below(path, sub), tree);
  }
}

}  // namespace

void PrintTo(const RegData& data, std::ostream* os) {
  *os << "type " << data.type << ", " << data.bytes.size() << " bytes:";
  for (unsigned char c : data.bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", c);
    *os << hex;
  }
}

// The zero character is added before the copy, so "ab" becomes 6 bytes, 61 00 62 00 00 00, with
// two-byte wchar_t.
RegData WideText(DWORD type, std::wstring_view text) {
  std::wstring stored(text);
  stored.push_back(L'\0');
  return {type, std::string(reinterpret_cast<const char*>(stored.data()),
                            stored.size() * sizeof(wchar_t))};
}

RegData AnsiText(std::string_view text) { return WideText(REG_SZ, AnsiToWide(text)); }

RegistryTree ReadTree(HKEY root, const std::wstring& path) {
  RegistryTree tree;
  HKEY key = nullptr;
  LONG r = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key);
  if (r == ERROR_FILE_NOT_FOUND) return tree;
  if (r != ERROR_SUCCESS) Fail("cannot open the key", path, r);
  ScopedKey owner(key);
  ReadKey(key, L"", tree);
  return tree;
}

RegistryTree ReadTree(HKEY root, const std::string& path) {
  return ReadTree(root, AnsiToWide(path));
}

void WriteTree(HKEY root, const std::wstring& path, const RegistryTree& tree) {
  // std::optional orders nullopt before any name, so a key's own entry comes ahead of its values;
  // RegCreateKeyExW also makes missing parents, and each entry opens its key again.
  for (const auto& [entry, data] : tree) {
    const std::wstring key = Below(path, entry.first);
    HKEY k = nullptr;
    if (LONG r =
            RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr))
      Fail("cannot create the key", key, r);
    ScopedKey owner(k);
    // A key entry only makes sure the key exists; its RegData is not written.
    if (!entry.second) continue;
    static const BYTE kNothing = 0;
    const BYTE* bytes =
        data.bytes.empty() ? &kNothing : reinterpret_cast<const BYTE*>(data.bytes.data());
    if (LONG r = RegSetValueExW(k, entry.second->c_str(), 0, data.type, bytes,
                                static_cast<DWORD>(data.bytes.size())))
      Fail("cannot set the value", key + L"|" + *entry.second, r);
  }
}

std::optional<RegData> AnsiValue(HKEY root, const std::string& path, const std::string& name) {
  HKEY key = nullptr;
  LONG r = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key);
  if (r == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (r != ERROR_SUCCESS) Fail("cannot open the key", AnsiToWide(path), r);
  ScopedKey owner(key);
  // name is a std::string here, so ReadData takes the ANSI Query and text values come back in the
  // code page.
  return ReadData(key, name, AnsiToWide(path + "|" + name));
}

}  // namespace classlib::testing
