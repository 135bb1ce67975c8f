/*
 * Wraps the os seam's file calls, turning any nonzero result into EInOutError through Check.
 */
#include "rtl/Files.h"

#include "rtl/SysUtils.h"
#include "rtl/os.h"

namespace rtl {
namespace {

void Check(uint32_t result) {
  if (result != os::kOk) throw EInOutError(result);
}

}  // namespace

bool FileExists(const std::string& name) {
  uint32_t attributes = 0;
  // An empty name answers false without asking the system, and a folder's attributes also answer
  // false.
  return !name.empty() && os::GetAttributes(name.c_str(), attributes) == os::kOk &&
         !(attributes & os::kAttrDirectory);
}

void EraseFile(const std::string& name) { Check(os::EraseFile(name.c_str())); }

void MakeFolder(const std::string& name) { Check(os::MakeFolder(name.c_str())); }

void RemoveFolder(const std::string& name) { Check(os::RemoveFolder(name.c_str())); }

}  // namespace rtl
