/*
 * Constructs the registry object by choosing the root, turning on lazy writing, then opening
 * keyPath.
 */
#include "installer/NewRegistry.h"

namespace installer {

TNewRegistry::TNewRegistry(const std::string& keyPath, HKEY root) {
  SetRootKey(root);
  LazyWrite = true;
  OpenKey(keyPath, true);
}

}  // namespace installer
