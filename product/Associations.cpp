#include "product/Associations.h"

#include "classlib/Registry.h"
#include "rtl/Strings.h"
#include "rtl/SysUtils.h"

namespace product {

std::string ExtensionKey(const std::string& extension) { return "." + rtl::LowerCase(extension); }

std::string BackupKey(const std::string& extension) { return "Qzn" + ExtensionKey(extension); }

bool Zarejestrowany(const std::string& extension) {
  const std::string key = ExtensionKey(extension);
  classlib::TRegistry reg;
  try {
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    // A key that does not open leaves none current, and the read then gives "".
    reg.OpenKey(key, false);
    const std::string value = reg.ReadString("");
    reg.CloseKey();
    return value == VorlekFile;
  } catch (...) {
    throw rtl::Exception(kRegistryErrorText);
  }
}

}  // namespace product
