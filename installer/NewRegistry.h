// TNewRegistry: a registry object on a key below a root of the caller's choice.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/Registry.h"

namespace installer {

// Opens (creating it when missing) keyPath below root, writing lazily; with the key open
// it is the current key, else none is and reads look below the root.
class TNewRegistry : public classlib::TRegIniFile {
 public:
  TNewRegistry(const std::string& keyPath, HKEY root);
};

}  // namespace installer
