#include "classlib/Registry.h"

#include <vector>

namespace classlib {

SetValueFunction SetValueSeam = RegSetValueExA;

namespace {

std::string KeyPath(const std::string& key) {
  return !key.empty() && key[0] == '\\' ? key.substr(1) : key;
}

[[noreturn]] void Fail(const char* what, const std::string& name) {
  throw ERegistryException(std::string(what) + " '" + name + "'");
}

enum class Listing { kSubkeys, kValues };

// The names of a key's subkeys or values, in the order the system enumerates them.
std::vector<std::string> Names(HKEY key, Listing what) {
  DWORD longestKey = 0, longestValue = 0;
  std::vector<std::string> names;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, &longestKey, nullptr, nullptr,
                       &longestValue, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return names;
  std::string buffer((what == Listing::kSubkeys ? longestKey : longestValue) + 1, '\0');
  for (DWORD i = 0;;) {
    DWORD n = static_cast<DWORD>(buffer.size());
    LONG r = what == Listing::kSubkeys
                 ? RegEnumKeyExA(key, i, buffer.data(), &n, nullptr, nullptr, nullptr, nullptr)
                 : RegEnumValueA(key, i, buffer.data(), &n, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_MORE_DATA) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (r != ERROR_SUCCESS) break;
    names.emplace_back(buffer.data(), n);
    ++i;
  }
  return names;
}

struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Reads a value whole; false when it does not exist, raises when it cannot be read.
bool ReadValue(HKEY key, const std::string& name, Value& value) {
  DWORD size = 0;
  for (;;) {
    value.data.resize(size);
    DWORD got = size;
    LONG r = RegQueryValueExA(key, name.c_str(), nullptr, &value.type,
                              size ? value.data.data() : nullptr, &got);
    if (r == ERROR_FILE_NOT_FOUND) return false;
    if (r == ERROR_MORE_DATA || (r == ERROR_SUCCESS && got > size)) {
      size = got;
      continue;
    }
    if (r != ERROR_SUCCESS) Fail("Failed to get data for", name);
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

// Every value exactly, the default first, then in the order the system enumerates them.
void CopyValues(HKEY from, HKEY to) {
  Value v;
  if (ReadValue(from, "", v))
    WriteValue(to, "", v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
  for (const std::string& name : Names(from, Listing::kValues)) {
    if (name.empty()) continue;
    if (!ReadValue(from, name, v)) Fail("Failed to get data for", name);
    WriteValue(to, name, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
  }
}

}  // namespace

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY root) {
  CloseKey();
  root_ = root;
}

ScopedKey TRegistry::OpenRelative(HKEY base, const std::string& key) const {
  HKEY h = nullptr;
  if (RegOpenKeyExA(base, KeyPath(key).c_str(), 0, Access, &h) != ERROR_SUCCESS) return {};
  return ScopedKey(h);
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  HKEY h = nullptr;
  std::string path = KeyPath(key);
  LONG r = canCreate ? RegCreateKeyExA(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       Access, nullptr, &h, nullptr)
                     : RegOpenKeyExA(root_, path.c_str(), 0, Access, &h);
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
  std::string path = KeyPath(key);
  if (path.empty()) return false;  // would name the root itself
  if (ScopedKey k = OpenRelative(root_, path)) {
    std::vector<std::string> subkeys = Names(k.Get(), Listing::kSubkeys);
    k.Reset();
    for (auto it = subkeys.rbegin(); it != subkeys.rend(); ++it) DeleteKey(path + "\\" + *it);
  }
  return RegDeleteKeyA(root_, path.c_str()) == ERROR_SUCCESS;
}

void TRegistry::MoveKey(const std::string& source, const std::string& target, bool deleteSource) {
  if (!KeyExists(source) || KeyExists(target)) return;
  ScopedKey from = OpenRelative(root_, source);
  if (!from) return;
  // Depth first: create the key, copy its values, then its subkeys the same way.
  auto copy = [this](auto& self, HKEY src, HKEY base, const std::string& name) -> void {
    HKEY h = nullptr;
    if (RegCreateKeyExA(base, KeyPath(name).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, Access,
                        nullptr, &h, nullptr) != ERROR_SUCCESS)
      Fail("Failed to create key", name);
    ScopedKey to(h);
    CopyValues(src, to.Get());
    for (const std::string& sub : Names(src, Listing::kSubkeys))
      if (ScopedKey child = OpenRelative(src, sub)) self(self, child.Get(), to.Get(), sub);
  };
  copy(copy, from.Get(), root_, target);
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
