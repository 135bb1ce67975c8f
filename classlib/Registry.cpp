#include "classlib/Registry.h"

#include <optional>
#include <vector>

#include "classlib/Wide.h"

namespace classlib {

SetValueFunction SetValueSeam = RegSetValueExA;

namespace {

// The key's path below the root: one leading "\" dropped. Nothing for a name that holds a
// zero byte: the system reads a name only up to it, so such a name would reach another
// key, the root itself when it begins with the zero.
std::optional<std::string> KeyPath(const std::string& key) {
  if (key.find('\0') != std::string::npos) return std::nullopt;
  return !key.empty() && key[0] == '\\' ? key.substr(1) : key;
}

// True for a path the system takes for the root itself: empty, or separators alone.
bool NamesRoot(const std::wstring& path) { return path.find_first_not_of(L'\\') == path.npos; }

[[noreturn]] void Fail(const char* what, const std::string& name) {
  throw ERegistryException(std::string(what) + " '" + name + "'");
}

struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

LONG QueryValue(HKEY key, const std::string& name, DWORD* type, BYTE* data, DWORD* size) {
  return RegQueryValueExA(key, name.c_str(), nullptr, type, data, size);
}

LONG QueryValue(HKEY key, const std::wstring& name, DWORD* type, BYTE* data, DWORD* size) {
  return RegQueryValueExW(key, name.c_str(), nullptr, type, data, size);
}

std::string Printable(const std::string& name) { return name; }
std::string Printable(const std::wstring& name) { return WideToAnsi(name); }

// Reads a value whole; false when it does not exist, raises when it cannot be read. A wide
// name reads the data as stored; an ANSI one has texts converted to the code page.
template <class Name>
bool ReadValue(HKEY key, const Name& name, Value& value) {
  DWORD size = 0;
  for (;;) {
    value.data.resize(size);
    DWORD got = size;
    LONG r = QueryValue(key, name, &value.type, size ? value.data.data() : nullptr, &got);
    if (r == ERROR_FILE_NOT_FOUND) return false;
    if (r == ERROR_MORE_DATA || (r == ERROR_SUCCESS && got > size)) {
      size = got;
      continue;
    }
    if (r != ERROR_SUCCESS) Fail("Failed to get data for", Printable(name));
    value.data.resize(got);
    return true;
  }
}

void WriteValue(HKEY key, const std::string& name, DWORD type, const void* data, DWORD size) {
  static const BYTE kNothing = 0;
  if (!key ||
      SetValueSeam(key, name.c_str(), 0, type, size ? static_cast<const BYTE*>(data) : &kNothing,
                   size) != ERROR_SUCCESS)
    Fail("Failed to set data for", name);
}

// The key move and the key deletion work through the wide interface, so names and texts
// outside the code page come through as stored.

enum class Listing { kSubkeys, kValues };

// The names of a key's subkeys or values, in the order the system enumerates them; false
// when the listing stops on a failure (names then holds those listed before it).
bool ListNames(HKEY key, Listing what, std::vector<std::wstring>& names) {
  names.clear();
  DWORD longestKey = 0, longestValue = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &longestKey, nullptr, nullptr,
                       &longestValue, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  std::wstring buffer((what == Listing::kSubkeys ? longestKey : longestValue) + 1, L'\0');
  for (DWORD i = 0;;) {
    DWORD n = static_cast<DWORD>(buffer.size());
    LONG r = what == Listing::kSubkeys
                 ? RegEnumKeyExW(key, i, buffer.data(), &n, nullptr, nullptr, nullptr, nullptr)
                 : RegEnumValueW(key, i, buffer.data(), &n, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_MORE_DATA) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (r == ERROR_NO_MORE_ITEMS) return true;
    if (r != ERROR_SUCCESS) return false;
    names.emplace_back(buffer.data(), n);
    ++i;
  }
}

ScopedKey OpenWide(HKEY base, const std::wstring& key, REGSAM access) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(base, key.c_str(), 0, access, &h) != ERROR_SUCCESS) return {};
  return ScopedKey(h);
}

void WriteWideValue(HKEY key, const std::wstring& name, const Value& v) {
  static const BYTE kNothing = 0;
  if (RegSetValueExW(key, name.c_str(), 0, v.type, v.data.empty() ? &kNothing : v.data.data(),
                     static_cast<DWORD>(v.data.size())) != ERROR_SUCCESS)
    Fail("Failed to set data for", WideToAnsi(name));
}

// Creates name below base and copies into it every value of source exactly, the default
// first, then in the order the system enumerates them; then every subkey of source that
// opens, the same way, to any depth. A listing that fails raises: the copy would be short.
void CopyKey(HKEY source, HKEY base, const std::wstring& name, REGSAM access) {
  HKEY h = nullptr;
  if (RegCreateKeyExW(base, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                      &h, nullptr) != ERROR_SUCCESS)
    Fail("Failed to create key", WideToAnsi(name));
  ScopedKey to(h);
  std::vector<std::wstring> names;
  Value v;
  if (ReadValue(source, std::wstring(), v)) WriteWideValue(to.Get(), L"", v);
  if (!ListNames(source, Listing::kValues, names)) Fail("Failed to get data for", WideToAnsi(name));
  for (const std::wstring& value : names) {
    if (value.empty()) continue;
    if (!ReadValue(source, value, v)) Fail("Failed to get data for", WideToAnsi(value));
    WriteWideValue(to.Get(), value, v);
  }
  if (!ListNames(source, Listing::kSubkeys, names)) Fail("Failed to get data for", WideToAnsi(name));
  for (const std::wstring& sub : names)
    if (ScopedKey child = OpenWide(source, sub, access)) CopyKey(child.Get(), to.Get(), sub, access);
}

// Deletes path below root and all below it, each key's subkeys first, the last enumerated
// first; false when the key itself could not be deleted.
bool DeleteTree(HKEY root, const std::wstring& path, REGSAM access) {
  // A subkey's name can hold a zero character, which would cut the path short.
  if (NamesRoot(path) || path.find(L'\0') != std::wstring::npos) return false;
  if (ScopedKey k = OpenWide(root, path, access)) {
    std::vector<std::wstring> subkeys;
    ListNames(k.Get(), Listing::kSubkeys, subkeys);
    k.Reset();
    for (auto it = subkeys.rbegin(); it != subkeys.rend(); ++it)
      DeleteTree(root, path + L"\\" + *it, access);
  }
  return RegDeleteKeyW(root, path.c_str()) == ERROR_SUCCESS;
}

}  // namespace

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY root) {
  CloseKey();
  root_ = root;
}

ScopedKey TRegistry::OpenRelative(HKEY base, const std::string& key) const {
  const std::optional<std::string> path = KeyPath(key);
  HKEY h = nullptr;
  if (!path || RegOpenKeyExA(base, path->c_str(), 0, Access, &h) != ERROR_SUCCESS) return {};
  return ScopedKey(h);
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  const std::optional<std::string> path = KeyPath(key);
  if (!path) {
    CloseKey();
    return false;
  }
  HKEY h = nullptr;
  LONG r = canCreate ? RegCreateKeyExA(root_, path->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       Access, nullptr, &h, nullptr)
                     : RegOpenKeyExA(root_, path->c_str(), 0, Access, &h);
  CloseKey();
  if (r != ERROR_SUCCESS) return false;
  current_.Reset(h);
  return true;
}

void TRegistry::CloseKey() {
  if (current_ && !LazyWrite) RegFlushKey(current_.Get());
  current_.Reset();
}

bool TRegistry::KeyExists(const std::string& key) {
  return static_cast<bool>(OpenRelative(root_, key));
}

bool TRegistry::DeleteKey(const std::string& key) {
  const std::optional<std::string> path = KeyPath(key);
  return path && DeleteTree(root_, AnsiToWide(*path), Access);
}

void TRegistry::MoveKey(const std::string& source, const std::string& target, bool deleteSource) {
  const std::optional<std::string> to = KeyPath(target);
  if (!to || !KeyExists(source) || KeyExists(target)) return;
  ScopedKey from = OpenRelative(root_, source);
  if (!from) return;
  CopyKey(from.Get(), root_, AnsiToWide(*to), Access);
  from.Reset();
  if (deleteSource) DeleteKey(source);
}

std::string TRegistry::ReadText(HKEY key, const std::string& name, const std::string& missing) {
  Value v;
  if (!ReadValue(key, name, v)) return missing;
  if (v.data.empty()) return {};
  if (v.type != REG_SZ && v.type != REG_EXPAND_SZ) Fail("Invalid data type for", name);
  std::string text(v.data.begin(), v.data.end());
  return text.substr(0, text.find('\0'));
}

std::string TRegistry::ReadString(const std::string& name) {
  return current_ ? ReadText(current_.Get(), name, {}) : std::string();
}

void TRegistry::WriteData(const std::string& name, DWORD type, const void* data, DWORD size) {
  WriteValue(current_.Get(), name, type, data, size);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  WriteData(name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

void TRegistry::WriteBool(const std::string& name, bool value) {
  WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  DWORD d = static_cast<DWORD>(value);
  WriteData(name, REG_DWORD, &d, sizeof d);
}

TRegIniFile::TRegIniFile(const std::string& key) { OpenKey(key, true); }

std::string TRegIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& def) {
  ScopedKey k = OpenRelative(CurrentKey() ? CurrentKey() : RootKey(), section);
  return k ? ReadText(k.Get(), ident, def) : def;
}

}  // namespace classlib
