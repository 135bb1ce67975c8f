#include "installer/Binding.h"

#include "classlib/Registry.h"
#include "product/Associations.h"
#include "rtl/SysUtils.h"

namespace installer {

void Skojarz(const std::string& extension, const std::string& targetDir) {
  const std::string key = product::ExtensionKey(extension);
  if (!product::Zarejestrowany(extension)) {
    classlib::TRegistry reg;
    try {
      reg.SetRootKey(HKEY_CLASSES_ROOT);
      // Moves only when the key exists and no earlier backup does.
      reg.MoveKey(key, product::BackupKey(extension), true);
      reg.CloseKey();
    } catch (...) {
      throw rtl::Exception(product::kRegistrationErrorText);
    }
  }

  // Program and document each in double quotes: either path may hold blanks.
  const std::string program = targetDir + "Vorlek.exe";
  const std::string command = "\"" + program + "\" \"%1\"";
  classlib::TRegistry reg;
  try {
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    // An open that fails leaves no current key, and the write after it raises.
    reg.OpenKey(key, true);
    reg.WriteString("", product::VorlekFile);
    reg.CloseKey();
    reg.OpenKey("VorlekFile\\DefaultIcon", true);
    reg.WriteString("", program + ",0");
    reg.CloseKey();
    reg.OpenKey("VorlekFile\\shell\\open\\command", true);
    reg.WriteString("", command);
    reg.CloseKey();
    reg.OpenKey("VorlekFile\\shell\\Edytuj", true);
    reg.WriteString("", "Otwórz w Vorlek...");
    reg.CloseKey();
    reg.OpenKey("VorlekFile\\shell\\Edytuj\\command", true);
    reg.WriteString("", command);
  } catch (...) {
    throw rtl::Exception(product::kRegistrationErrorText);
  }
}

}  // namespace installer
