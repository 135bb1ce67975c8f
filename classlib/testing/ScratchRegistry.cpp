/*
 * Points chosen predefined registry roots of this process at numbered subkeys of one scratch key,
 * named after the process id, under the real HKEY_CURRENT_USER, and undoes this when the object
 * goes. The free helpers create keys and set values through the ANSI interface relative to
 * whatever a root points at then. Release restores every root before it deletes the scratch keys.
 */
#include "classlib/testing/ScratchRegistry.h"

#include <stdexcept>

namespace classlib::testing {
namespace {

HKEY CreateKey(HKEY root, const std::string& path) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    throw std::runtime_error("cannot create the key " + path);
  return k;
}

}  // namespace

ScratchRegistry::ScratchRegistry(std::initializer_list<HKEY> roots)
    : scratch_("Software\\VorlekTests\\" + std::to_string(GetCurrentProcessId())) {
  // Every scratch key is made before any root is redirected, so none lands inside another.
  int n = 0;
  // Subkeys are numbered in the order of roots: {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE} gets the
  // scratch key's 0 and 1.
  for (HKEY root : roots)
    overrides_.emplace_back(root,
                            CreateKey(HKEY_CURRENT_USER, scratch_ + "\\" + std::to_string(n++)));
  for (auto& [root, key] : overrides_)
    if (RegOverridePredefKey(root, key) != ERROR_SUCCESS) {
      // A throwing constructor runs no destructor, so Release undoes here the redirections made so
      // far and removes the scratch keys.
      Release();
      throw std::runtime_error("cannot redirect a registry root");
    }
}

ScratchRegistry::~ScratchRegistry() { Release(); }

void ScratchRegistry::Release() {
  for (auto it = overrides_.rbegin(); it != overrides_.rend(); ++it) {
    RegOverridePredefKey(it->first, nullptr);
    RegCloseKey(it->second);
  }
  // Runs only once every root is restored, so HKEY_CURRENT_USER names the real hive again and the
  // scratch key is found where it was made; the shared parent above it stays.
  RegDeleteTreeA(HKEY_CURRENT_USER, scratch_.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, scratch_.c_str());
  overrides_.clear();
}

void PutValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
              const std::string& bytes) {
  HKEY k = CreateKey(root, path);
  static const BYTE kNone = 0;
  LONG r = RegSetValueExA(k, name.c_str(), 0, type,
                          bytes.empty() ? &kNone : reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()));
  RegCloseKey(k);
  if (r != ERROR_SUCCESS) throw std::runtime_error("cannot set the value " + name);
}

void PutText(HKEY root, const std::string& path, const std::string& name, const std::string& text) {
  // The size counts the terminating zero: "ab" is stored as three bytes.
  PutValue(root, path, name, REG_SZ, std::string(text.c_str(), text.size() + 1));
}

bool KeyExists(HKEY root, const std::string& path) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

void MakeKey(HKEY root, const std::string& path) { RegCloseKey(CreateKey(root, path)); }

}  // namespace classlib::testing
