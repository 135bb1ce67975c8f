// The installer's wizard: an information page, a folder page and a finish page in one
// place. "&Dalej" moves to the folder page and then runs the whole installation inside its
// click handler, on the user-interface thread: the target folder and its uninstall list,
// the payload unpacked from the program's own "ZIP" resource, the search of the drives for
// companion programs and the initial settings, the file extensions bound to the product,
// the shortcuts.
//
// Nothing here catches an exception but the creation of the target folder: a failure (a
// member that did not unpack among them, once the list names every member) ends
// the click handler where it arises, the application's handler shows its text, and the
// wizard stays on the folder page with its controls disabled. The uninstall list then stays
// open; its lines are on disk from the head on and again once the member lines are written
// (so also after a program ended by force), the rest when the form goes at the program's end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "classlib/Timer.h"
#include "installer/CPUSpeed.h"
#include "installer/Links.h"
#include "installer/Settings.h"
#include "rtl/TextFile.h"

namespace installer {

// Room for the paths of this many archive members.
inline constexpr int MaxInstallFiles = 3000;

// The archive resource and the file it is unpacked from, relative to the current folder.
inline constexpr const char* kArchiveResourceType = "ZIP";
inline constexpr int kArchiveResourceId = 1;
inline constexpr const char* TempArchiveFile = "vorlek.tmp";

class TForm1 : public classlib::TForm {
 public:
  TForm1();

  void BitBtn1Click(classlib::TComponent* sender);
  void BitBtn2Click(classlib::TComponent* sender);
  void BitBtn3Click(classlib::TComponent* sender);
  void Label4Click(classlib::TComponent* sender);
  void Timer1Timer(classlib::TComponent* sender);
  // Writes the archive resource to TempArchiveFile, unpacks it into TargetDir and appends
  // the member paths to the uninstall list, last member first, writing the list out. A copy
  // that cannot be written is erased as its failure propagates. Raises when any member did
  // not unpack, after the list has every line.
  void Dekompresja();
  // Searches every fixed and network drive, a to z, for the companion programs and writes
  // the initial settings to the settings key. Dispatches no message: each folder entered is
  // painted into Label5 directly. A value that cannot be written raises
  // classlib::ERegistryException; a settings key that cannot be opened is passed over.
  void Rejestracja();
  // Walk the tree below Folder (ending in "\") for the server or the desktop programs.
  void SzukajPRG(const std::string& Folder);
  void SzukajDOD(const std::string& Folder);
  // The association test (Associations.h).
  bool Zarejestrowany(const std::string& extension);
  // Binds extension to the product's program in TargetDir (Binding.h).
  void Skojarz(const std::string& extension);

  classlib::TImage Image1;
  classlib::TMemo Memo1;
  classlib::TLabel Label1;
  classlib::TBitBtn BitBtn1;
  classlib::TBitBtn BitBtn2;
  classlib::TGroupBox GroupBox1;
  classlib::TLabel Label2;
  classlib::TEdit Edit1;
  classlib::TBitBtn BitBtn3;
  classlib::TGroupBox GroupBox2;
  classlib::TLabel Label3;
  classlib::TLabel Label4;
  TLink Link;
  classlib::TLabel Status;
  TCPUSpeed CPU;
  classlib::TLabel Label5;
  classlib::TTimer Timer1;
  classlib::TLabel Label6;

  // Open from the creation of the list to the end of a complete installation.
  rtl::TextFile UninstallFile;
  // The installed-path list: slots 1 to FileCount hold the members' full paths.
  std::vector<std::string> FileNames;
  int32_t FileCount = 0;
  std::string CurrentFile;
  TInstallSettings InstallSettings;
  // The installation folder; always ends in "\".
  std::string TargetDir;

 private:
  void Install();
  void FolderEntered(const std::string& folder);
};

extern TForm1* Form1;

}  // namespace installer
