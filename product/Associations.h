// The registry layout of the file associations, which the installer and the uninstaller
// share, and the association test. All keys lie under HKEY_CLASSES_ROOT:
//
//   ExtensionKey   "." + the extension with A to Z lowered (".php"); its default value is
//                  "VorlekFile" while the extension is bound to the product
//   BackupKey      "Qzn" + the ExtensionKey's name ("Qzn.php"): the binding the extension
//                  had before the installation, whole, as the key move copies it
//   VorlekFile     the product's class: its icon and its verbs open and Edytuj
#pragma once

#include <string>

namespace product {

inline constexpr const char* VorlekFile = "VorlekFile";

// The raised texts are the only ones the user sees; the registry layer's own are dropped.
// The test's, on a registry failure:
inline constexpr const char* kRegistryErrorText = "Błąd! Wystąpił błąd wzwiązany z rejestrem!";
// Binding or giving back an extension:
inline constexpr const char* kRegistrationErrorText =
    "Błąd! Wystąpił błąd przy rejestracji plików!";

std::string ExtensionKey(const std::string& extension);
std::string BackupKey(const std::string& extension);

// Whether extension (without a dot, in any case) is bound to the product: its ExtensionKey's
// default value is exactly "VorlekFile", byte for byte. A missing key, one that does not
// open with full access, and a missing or empty default value answer false. A default
// value that is neither a string nor an expandable string, or that cannot be read, raises
// rtl::Exception with kRegistryErrorText.
bool Zarejestrowany(const std::string& extension);

}  // namespace product
