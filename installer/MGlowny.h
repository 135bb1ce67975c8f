// The installer's wizard: an information page, a folder page and a finish page in one
// place. "&Dalej" moves to the folder page and then runs the whole installation inside its
// click handler, on the user-interface thread: the folder text made a full path, the
// payload copied from the program's own "ZIP" resource to a file of its own in the
// temporary folder and its directory judged, the target folder and its uninstall list, the
// payload unpacked, the search of the drives for companion programs and the initial
// settings, the file extensions bound to the product, the shortcuts.
//
// Nothing here catches an exception but the creation of the target folder: a failure (a
// damaged payload, a member that did not unpack among them) ends the click handler where it
// arises, the application's handler shows its text, and the wizard stays on the folder page
// with its controls disabled. A damaged payload stops before the target folder is made or
// its list touched. The temporary copy is erased on the way out. The uninstall list then
// stays open; it names every member before the first is unpacked, and is on disk from the
// head on and again once the member lines are written (so also after a program ended by
// force), the rest when the form goes at the program's end.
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

// The archive resource, and the start of the name of its temporary copy, a file of the
// system's temporary folder named anew for each run.
inline constexpr const char* kArchiveResourceType = "ZIP";
inline constexpr int kArchiveResourceId = 1;
inline constexpr const char* kTempArchivePrefix = "vor";

class TForm1 : public classlib::TForm {
 public:
  TForm1();

  void BitBtn1Click(classlib::TComponent* sender);
  void BitBtn2Click(classlib::TComponent* sender);
  void BitBtn3Click(classlib::TComponent* sender);
  void Label4Click(classlib::TComponent* sender);
  void Timer1Timer(classlib::TComponent* sender);
  // Unpacks TempArchiveFile into TargetDir and erases it. Once the archive's directory is
  // read, and before the first member is unpacked, every member's path goes to the uninstall
  // list, last member first, and the list is written out. Raises when the directory was not
  // read whole or lists no member (nothing is then unpacked), and when any member did not
  // unpack.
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
  // The installation folder, a full path; always ends in "\".
  std::string TargetDir;
  // The full name of this run's copy of the archive; empty when there is none.
  std::string TempArchiveFile;

 private:
  void Install();
  // Writes the archive resource to a new TempArchiveFile. A copy that cannot be written
  // whole is erased as the failure goes on.
  void CopyArchive();
  // Judges TempArchiveFile's directory as the unpacking will; raises when it is not read
  // whole or lists no member to unpack.
  void CheckArchive();
  // Erases TempArchiveFile, if there is one; a failure is passed over.
  void EraseTempArchive();
  void FolderEntered(const std::string& folder);
};

extern TForm1* Form1;

}  // namespace installer
