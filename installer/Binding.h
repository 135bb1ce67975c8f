// Binding the product's file extensions to its class (the installer's part of the file
// associations; the layout is in Associations.h).
#pragma once

#include <array>
#include <string>

namespace installer {

// What an installation binds, in this order.
inline constexpr std::array<const char*, 11> AssociatedExtensions = {
    "PHP", "PHP3", "PHP4", "PHTML", "CGI", "PL", "JS", "CSS", "SQL", "THTM", "ZQT"};

// Binds extension (without a dot, in any case) to the product's program Vorlek.exe in
// targetDir, which ends in "\". An extension not yet the product's has its ExtensionKey
// moved whole to its BackupKey first, unless a BackupKey exists already. Then the
// ExtensionKey's default value becomes "VorlekFile" and the class VorlekFile gets its icon
// and its verbs open and Edytuj anew; nothing else is written, and the shell is not told.
//
// Raises the association test's exception before anything changes, and rtl::Exception
// with kRegistrationErrorText when the move or a write fails; nothing is undone then.
void Skojarz(const std::string& extension, const std::string& targetDir);

}  // namespace installer
