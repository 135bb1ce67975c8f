// Registry access through the ANSI interface: a root key, at most one current key, values
// read and written on it, and whole keys deleted and moved.
//
// Every key is opened and created with Access (KEY_ALL_ACCESS unless changed). Key names
// are relative to the root; a leading "\" says the same. A name that holds a zero byte
// names no key: nothing is opened, created, deleted or moved for it. Opening a key that
// fails answers false, raises nothing and leaves no current key. Not thread-safe; one
// object per block.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "classlib/Scoped.h"
#include "rtl/SysUtils.h"

namespace classlib {

class ERegistryException : public rtl::Exception {
 public:
  using Exception::Exception;
};

// The system call through which every value write goes (RegSetValueExA). Tests put their
// own in its place to make a write fail.
using SetValueFunction = LONG(WINAPI*)(HKEY key, LPCSTR name, DWORD reserved, DWORD type,
                                       const BYTE* data, DWORD size);
extern SetValueFunction SetValueSeam;

class TRegistry {
 public:
  TRegistry() = default;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;
  virtual ~TRegistry();

  HKEY RootKey() const { return root_; }
  // Closes the current key first.
  void SetRootKey(HKEY root);
  HKEY CurrentKey() const { return current_.Get(); }

  // Opens key (RegOpenKeyExA), or with canCreate opens it or creates it with its missing
  // parents (RegCreateKeyExA). On success the key is current and the one before is closed.
  bool OpenKey(const std::string& key, bool canCreate);
  // Releases the current key; without lazy writing it is flushed first.
  void CloseKey();
  // The key opens with Access; one that cannot be opened counts as missing.
  bool KeyExists(const std::string& key);
  // Deletes the key and all below it, each key's subkeys first, the last enumerated first.
  // False when the key itself could not be deleted; raises nothing. A name that would
  // reach the root (empty, or separators alone) deletes nothing.
  bool DeleteKey(const std::string& key);
  // When source exists and target does not: creates target and copies into it every value
  // of source (each with its type and data, empty ones included, the default first) and
  // every subkey that opens, to any depth; then deletes source when asked. Otherwise does
  // nothing. Names and data go through the wide interface, so a binding kept aside comes
  // back byte for byte also where it holds text the code page lacks. Raises
  // ERegistryException when target or a subkey cannot be created or a value cannot be
  // read or written.
  void MoveKey(const std::string& source, const std::string& target, bool deleteSource);

  // The text of a string or expandable-string value up to its first zero byte, references
  // left unexpanded; empty with no current key, no such value or empty data. Any other
  // type raises ERegistryException.
  std::string ReadString(const std::string& name);
  // REG_SZ, the text and one zero byte. Every write raises ERegistryException
  // "Failed to set data for '<name>'" on failure, also with no current key.
  void WriteString(const std::string& name, const std::string& value);
  // REG_DWORD 0 or 1.
  void WriteBool(const std::string& name, bool value);
  // REG_DWORD.
  void WriteInteger(const std::string& name, int32_t value);

  REGSAM Access = KEY_ALL_ACCESS;
  bool LazyWrite = true;

 protected:
  void WriteData(const std::string& name, DWORD type, const void* data, DWORD size);
  // What ReadString answers for value name in key; missing is the answer for a value
  // that does not exist.
  static std::string ReadText(HKEY key, const std::string& name, const std::string& missing);
  ScopedKey OpenRelative(HKEY base, const std::string& key) const;

 private:
  HKEY root_ = HKEY_CURRENT_USER;
  ScopedKey current_;
};

// Settings kept as an ini file would hold them: sections are subkeys of the object's key.
class TRegIniFile : public TRegistry {
 public:
  // Opens key below HKEY_CURRENT_USER, creating it when missing.
  explicit TRegIniFile(const std::string& key);

  using TRegistry::ReadString;
  // The value ident of subkey section of the current key (of the root when the key could
  // not be opened): def when the subkey or the value is missing, otherwise as ReadString.
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& def);

 protected:
  // For subclasses that choose their own root and key: nothing is opened.
  TRegIniFile() = default;
};

}  // namespace classlib
