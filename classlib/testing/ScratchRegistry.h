// For tests: predefined registry roots of this process pointed at fresh scratch keys for
// one scope, so a test sees an empty HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE and leaves
// the real ones alone. The override is process-wide: one at a time.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace classlib::testing {

class ScratchRegistry {
 public:
  explicit ScratchRegistry(std::initializer_list<HKEY> roots);
  ScratchRegistry(const ScratchRegistry&) = delete;
  ScratchRegistry& operator=(const ScratchRegistry&) = delete;
  ~ScratchRegistry();

 private:
  void Release();
  std::string scratch_;
  std::vector<std::pair<HKEY, HKEY>> overrides_;  // root, the scratch key it points at
};

// Sets value name of key path below root (created when missing) to type and raw bytes.
void PutValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
              const std::string& bytes);
// A REG_SZ value: the text and its zero byte.
void PutText(HKEY root, const std::string& path, const std::string& name, const std::string& text);
bool KeyExists(HKEY root, const std::string& path);
// Creates the key path below root, with every missing key above it.
void MakeKey(HKEY root, const std::string& path);

}  // namespace classlib::testing
