/*
 * Null or empty paths get kPathNotFound without asking the system.
 */
#include "rtl/FolderChange.h"

#include "rtl/os.h"

namespace rtl {

uint32_t ChangeFolderResult(const char* path) {
  if (path == nullptr || *path == '\0') return os::kPathNotFound;
  return os::ChangeFolder(path);
}

}  // namespace rtl
