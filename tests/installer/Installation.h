// What the tests of both programs share: the payload as the build packed it, scratch
// folders, the installer's own copy, the list a complete installation leaves, and a
// complete installation driven through the wizard as a user would.
//
// The paths into the build tree are relative to the folder a test runs in; a test program
// that compiles Installation.cpp defines INSTALATOR_EXE and PAYLOAD_DIR for it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/installer/WizardDriver.h"

namespace wizardtest {

inline constexpr DWORD kInstallTimeout = 120000;
// Where screenshots of the windows land, below the folder the test runs in.
inline constexpr const char* kScreenshots = "screenshots";

std::string ReadAll(const std::string& path);

// Every file and folder below folder, relative to it, names as the code page has them;
// folders end in "\". Sorted.
std::vector<std::string> Contents(const std::string& folder, const std::string& below = "");

struct Member {
  std::string name;  // as the archive stores it: "/" separators
  SYSTEMTIME time{};
  std::string bytes;
  bool folder() const { return name.back() == '/'; }
  std::string path() const;  // "\" separators
};

// The packed members with their times and bytes, in directory order.
const std::vector<Member>& Payload();

// A fresh folder of its own under the temporary folder, removed with all it holds; the
// current folder stays.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// This test program's own copy of the installer, on a drive the program can reach.
const std::string& InstallerCopy();

// The list a complete installation into targetDir (ending in "\") leaves.
std::string ExpectedList(const std::string& targetDir, const std::vector<Member>& members);
size_t LineCount(const std::string& text);

// The program ends within ms, with exit code code.
void ExpectExit(Program& program, DWORD code = 0, DWORD ms = 10000);
// Saves the window as screenshots\name.
void Screenshot(const Program& program, const std::string& name);

// The folder page: the first click on "&Dalej".
void ToFolderPage(const Program& wizard);
bool Finished(const Program& wizard);
// Installs through the folder page into text; returns when the finish page shows.
void InstallInto(Program& wizard, const std::string& text, bool byEnter = false);
// A complete installation into text by the installer started in currentFolder, ended by
// "Zakończ".
void InstallAndFinish(const std::string& currentFolder, const std::string& text,
                      const StartOptions& options = {});

// The extensions an installation binds, in its order, as their keys name them.
inline constexpr const char* kBoundExtensions[] = {"php", "php3", "php4", "phtml", "cgi", "pl",
                                                   "js",  "css",  "sql",  "thtm",  "zqt"};
// Removes the extension's key and its backup key from the prefix's registry, which every
// test shares.
void ForgetBinding(const std::string& extension);

}  // namespace wizardtest
