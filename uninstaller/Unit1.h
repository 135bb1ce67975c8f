// The uninstaller's window: one question, and on "&TAK" the whole removal inside the click
// handler, on the user-interface thread. It reads the uninstall list in its current
// folder (the installation folder, where the user starts it), deletes each file and
// removes each folder the list names, gives the file extensions of RestoredExtensions back
// to the bindings they had before the installation, deletes the product's settings key
// when the list's first line names it (no other key, whatever a damaged list says), and
// deletes the list last.
//
// Files and folders that cannot go (the running program itself, a folder the user put
// something into) stay without a word, and so does a line holding a zero byte, which names
// nothing the system can be given. A registry failure while an extension is given back
// leaves the click handler: the application's handler shows it, the window stays at the
// removal with only its close box, and the list stays, so that a second run finishes the
// removal.
#pragma once

#include <array>
#include <string>

#include "classlib/Forms.h"
#include "classlib/Timer.h"
#include "rtl/TextFile.h"

namespace uninstaller {

// What the removal gives back, in this order; each only where it is bound to the product.
inline constexpr std::array<const char*, 21> RestoredExtensions = {
    "SQL", "CSS", "HTML", "HTM", "SHTML", "PHTML", "PHP4", "PHP3", "PHP", "PAS", "DPR",
    "CPP", "C",   "H",    "ME",  "TXT",   "THTM",  "PRJ",  "CGI",  "PL",  "JS"};

// Gives extension (upper case, without a dot) back when it is bound to the product: its
// ExtensionKey is deleted and its BackupKey, where there is one, moved back in its place,
// every value exact. Raises the association test's exception, or rtl::Exception with
// product::kRegistrationErrorText when the registry fails on the way.
void Przywroc(const std::string& extension);

// The settings key's path that the list's first line names: one trailing "\" dropped.
// The empty path names no key.
std::string SettingsKeyPath(std::string line);

class TForm1 : public classlib::TForm {
 public:
  TForm1();

  void BitBtn1Click(classlib::TComponent* sender);
  // The removal.
  void BitBtn2Click(classlib::TComponent* sender);
  // The start-up test: a folder without an uninstall list ends the program.
  void Timer1Timer(classlib::TComponent* sender);
  void BitBtn3Click(classlib::TComponent* sender);
  void Przywroc(const std::string& extension) { uninstaller::Przywroc(extension); }
  // The association test (Associations.h).
  bool Zarejestrowany(const std::string& extension);
  void Label4Click(classlib::TComponent* sender);

  classlib::TImage Image1;
  classlib::TLabel Label1;
  classlib::TBitBtn BitBtn1;
  classlib::TBitBtn BitBtn2;
  classlib::TBitBtn BitBtn3;
  classlib::TLabel Label2;
  classlib::TLabel Label3;
  classlib::TTimer Timer1;
  classlib::TLabel Label4;
  classlib::TBevel Bevel1;

 private:
  // Reads the list and removes what it names, showing each line; the first line goes to
  // settingsKeyLine. A line holding a zero byte is passed over. False when reading fails or
  // a line is empty: the rest stays listed.
  bool RemoveListed(rtl::TextFile& list, std::string& settingsKeyLine);
};

extern TForm1* Form1;

}  // namespace uninstaller
