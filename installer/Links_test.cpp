/*
 * Checks TLink::CreateLinks against a scratch folder and a scratch HKEY_CURRENT_USER. Each test
 * points the Shell Folders values at subfolders of the scratch folder, sets names and flags on a
 * TLink and calls CreateLinks. It then reads every saved link back through the shell's own
 * ShellLink object, or checks which folders stayed empty. The cases cover which flags make links,
 * when ".lnk" is added to LinkName, where links go when a folder value is missing, empty, or not
 * text, the error box for empty names, and a COM failure.
 */
#include "installer/Links.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>
#include <string>
#include <thread>

#include "classlib/Application.h"
#include "classlib/Com.h"
#include "classlib/Registry.h"
#include "classlib/testing/BoxWatcher.h"
#include "classlib/testing/ScratchRegistry.h"
#include "tests/support/ScratchFolder.h"

using installer::TLink;
using classlib::testing::KeyExists;
using classlib::testing::PutText;
using classlib::testing::PutValue;

namespace {

// Whether this key exists shows whether CreateLinks reached the registry; tests delete
// "Software\\MicroSoft" first to see it made again or left absent.
const char kExplorer[] = "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer";
const char kShellFolders[] =
    "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// One value name for each of TLink's six flags; MakeAllFolders gives each its own scratch
// subfolder.
const char* const kValueNames[] = {"Desktop",    "SendTo",  "Programs",
                                   "Start Menu", "Startup", "Favorites"};

// loaded stays false when the file cannot be loaded as a link, and the three strings then stay
// empty.
struct SeenLink {
  bool loaded = false;
  std::string path, workingFolder, arguments;
};

// Reads a saved link back through the shell's own object.
SeenLink ReadLink(const std::string& file) {
  SeenLink seen;
  auto object = classlib::CreateComObject(CLSID_ShellLink);
  auto link = classlib::QueryInterfaceOf<IShellLinkA>(object.Get(), IID_IShellLinkA);
  auto persist = classlib::QueryInterfaceOf<IPersistFile>(object.Get(), IID_IPersistFile);
  std::wstring wide(MAX_PATH, L'\0');
  // With a length of -1 the count includes the terminating zero, so wide keeps one trailing L'\0';
  // a failed conversion returns 0 and leaves it empty.
  wide.resize(MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide.data(), MAX_PATH));
  if (FAILED(persist->Load(wide.c_str(), STGM_READ))) return seen;
  seen.loaded = true;
  char text[MAX_PATH * 2] = {};
  // SLGP_RAWPATH returns the target as stored, without expanding environment strings, so it
  // compares directly with FileName.
  link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH);
  seen.path = text;
  // Cleared between getters so that a getter which writes nothing yields an empty field rather
  // than the previous one's text.
  text[0] = '\0';
  link->GetWorkingDirectory(text, sizeof text);
  seen.workingFolder = text;
  text[0] = '\0';
  link->GetArguments(text, sizeof text);
  seen.arguments = text;
  return seen;
}

// True only for an existing entry that is not a directory.
bool FileThere(const std::string& name) {
  DWORD a = GetFileAttributesA(name.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    classlib::Application.Initialize(classlib::TApplication::Com::kSingleThreaded);
    // Ends in "\" so that folder and file names can be appended directly.
    root_ = scratch_.Path().string() + "\\";
  }

  // A folder of the scratch folder named by the shell-folder value name.
  std::string MakeFolder(const std::string& valueName) {
    std::string folder = root_ + valueName;
    CreateDirectoryA(folder.c_str(), nullptr);
    // Points the shell-folder value at the new folder, which has no trailing "\".
    PutText(HKEY_CURRENT_USER, kShellFolders, valueName, folder);
    return folder;
  }
  void MakeAllFolders() {
    for (const char* name : kValueNames) MakeFolder(name);
  }
  bool AnyFileIn(const std::string& valueName) const {
    // std::filesystem::is_empty throws for a folder that does not exist, so only names already
    // made by MakeFolder may be passed.
    return !std::filesystem::is_empty(scratch_.Path() / valueName);
  }

  testsupport::ScratchFolder scratch_;
  classlib::testing::ScratchRegistry registry_{HKEY_CURRENT_USER};
  std::string root_;
};

TEST_F(LinkTest, WizardValuesMakeThreeLinksToTheProgramInTheInstallationFolder) {
  MakeAllFolders();
  TLink link;
  link.Load({.FileName = "Vorlek.exe",
             .LinkName = "Vorlek",
             ._Desktop = true,
             ._Programs = false,
             ._MenuStart = true,
             ._SendTo = true,
             ._StartUp = false,
             ._Favorites = false});
  // Load left the bare "Vorlek.exe"; the working folder expected below is this path's folder with
  // its trailing "\".
  link.FileName = "C:\\Vorlekv2.5\\" + link.FileName;  // a program that need not exist
  link.CreateLinks();
  // _Desktop, _SendTo and _MenuStart are set, so the Desktop, SendTo and "Start Menu" folders each
  // expect one link.
  EXPECT_EQ(link.LinkName, "Vorlek.lnk");

  for (const char* made : {"Desktop", "SendTo", "Start Menu"}) {
    SeenLink seen = ReadLink(root_ + made + "\\Vorlek.lnk");
    ASSERT_TRUE(seen.loaded) << made;
    EXPECT_EQ(seen.path, "C:\\Vorlekv2.5\\Vorlek.exe") << made;
    EXPECT_EQ(seen.workingFolder, "C:\\Vorlekv2.5\\") << made;
    EXPECT_EQ(seen.arguments, "") << made;
  }
  for (const char* left : {"Programs", "Startup", "Favorites"})
    EXPECT_FALSE(AnyFileIn(left)) << left;
}

TEST_F(LinkTest, EveryFolderGetsTheSameLinkWithArgumentsAndPolishNames) {
  // Folder and program names outside ASCII must reach the shell as the same characters.
  const std::string desktop = MakeFolder("Desktop") + "\\Pulpit żółw";
  CreateDirectoryA(desktop.c_str(), nullptr);
  // The Desktop value is moved from MakeFolder's folder to the nested folder with Polish letters.
  PutText(HKEY_CURRENT_USER, kShellFolders, "Desktop", desktop);
  for (const char* name : {"SendTo", "Programs", "Start Menu", "Startup", "Favorites"})
    MakeFolder(name);
  const std::string program = root_ + "Edytor\\Vorlek.exe";
  CreateDirectoryA((root_ + "Edytor").c_str(), nullptr);
  // Unlike the other tests, the target program exists on disk here.
  CloseHandle(CreateFileA(program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));

  TLink link;
  link.FileName = program;
  link.LinkName = "Skrót do Vorlek";
  link.Arguments = "-x \"plik.php\"";
  link._Desktop = link._Programs = link._SendTo = link._StartUp = link._Favorites =
      link._MenuStart = true;
  link.CreateLinks();

  // Looks the file up by its UTF-16 name, so the ANSI name must have been converted to the same
  // characters.
  EXPECT_NE(GetFileAttributesW((std::filesystem::path(scratch_.Path()) / L"Desktop" /
                                L"Pulpit \u017c\u00f3\u0142w" / L"Skr\u00f3t do Vorlek.lnk")
                                   .c_str()),
            INVALID_FILE_ATTRIBUTES)
      << "the link's name is not the UTF-16 form of the ANSI name";
  std::vector<std::string> files = {desktop + "\\Skrót do Vorlek.lnk"};
  for (const char* name : {"SendTo", "Programs", "Start Menu", "Startup", "Favorites"})
    files.push_back(root_ + name + "\\Skrót do Vorlek.lnk");
  for (const std::string& file : files) {
    SeenLink seen = ReadLink(file);
    ASSERT_TRUE(seen.loaded) << file;
    EXPECT_EQ(seen.path, program) << file;
    EXPECT_EQ(seen.workingFolder, root_ + "Edytor\\") << file;
    EXPECT_EQ(seen.arguments, "-x \"plik.php\"") << file;
  }
}

TEST_F(LinkTest, LnkIsAddedUnlessTheNameEndsInItAndNoFlagWritesNothing) {
  // The scratch registry must start without the key for the later check to mean anything.
  ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, kExplorer));
  MakeAllFolders();
  struct Case {
    const char* given;
    const char* after;
  } cases[] = {
      {"Vorlek", "Vorlek.lnk"},
      {"Vorlek.lnk", "Vorlek.lnk"},
      {"Vorlek.LNK", "Vorlek.LNK"},
      {"Vorlek.Lnk", "Vorlek.Lnk"},
      {".lnk", ".lnk"},
      {"Vorlek.exe", "Vorlek.exe.lnk"},
      {"Vorlek.lnkx", "Vorlek.lnkx.lnk"},
      {"Vorlek.", "Vorlek..lnk"},
      {"wersja.2\\Vorlek", "wersja.2\\Vorlek.lnk"},  // a dot before a "\" is no extension
      {"C:Vorlek", "C:Vorlek.lnk"},
      {"a.lnk\\Vorlek", "a.lnk\\Vorlek.lnk"},
  };
  // No flag is set, so nothing is saved, yet LinkName is still adjusted. For example, "Vorlek.exe"
  // gains ".lnk", while "Vorlek.LNK" is kept because the comparison ignores case.
  for (const Case& c : cases) {
    TLink link;
    link.FileName = "C:\\Vorlekv2.5\\Vorlek.exe";
    link.LinkName = c.given;
    link.CreateLinks();
    EXPECT_EQ(link.LinkName, c.after) << c.given;
    link.CreateLinks();  // the second call finds the extension
    EXPECT_EQ(link.LinkName, c.after) << c.given;
  }
  // Made by the calls above even though every flag was off.
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kExplorer));
  for (const char* name : kValueNames) EXPECT_FALSE(AnyFileIn(name)) << name;

  // The key is made when missing even with every flag off.
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\MicroSoft");
  // RegDeleteTreeA empties the key but keeps it; this removes the key itself.
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\MicroSoft");
  ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, kExplorer));
  TLink link;
  link.FileName = "Vorlek.exe";
  link.LinkName = "Vorlek";
  link.CreateLinks();
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kExplorer));
}

TEST_F(LinkTest, MissingOrEmptyFolderValuesSaveAtTheDriveRootAndFailedSavesPassOver) {
  // The link lands at the drive root, outside the scratch folder, so the name is unique per
  // process and the file is deleted at the end.
  const std::string name = "VorlekTest" + std::to_string(GetCurrentProcessId());
  const std::string atRoot = "\\" + name + ".lnk";  // the root of the current drive
  PutText(HKEY_CURRENT_USER, kShellFolders, "SendTo", root_ + "no such folder");
  PutText(HKEY_CURRENT_USER, kShellFolders, "Programs", "");
  const std::string startMenu = MakeFolder("Start Menu");
  // Desktop has no value; SendTo names a missing folder; Programs is empty.
  TLink link;
  link.FileName = "C:\\Vorlekv2.5\\Vorlek.exe";
  link.LinkName = name;
  link._Desktop = link._SendTo = link._Programs = link._MenuStart = true;
  link.CreateLinks();
  // The missing Desktop value and the empty Programs value both yield "\\" plus the name, so one
  // file at the root serves both.
  EXPECT_TRUE(FileThere(atRoot));
  EXPECT_EQ(ReadLink(atRoot).path, "C:\\Vorlekv2.5\\Vorlek.exe");
  DeleteFileA(atRoot.c_str());
  // The save into a missing folder fails without raising, and the later flags are still served.
  EXPECT_FALSE(FileThere(root_ + "no such folder\\" + name + ".lnk"));
  EXPECT_TRUE(FileThere(startMenu + "\\" + name + ".lnk"));  // served after the failures

  // A folder value ending in "\" doubles the separator; the name still reaches the save.
  PutText(HKEY_CURRENT_USER, kShellFolders, "Desktop", startMenu + "\\");
  // The doubled separator in "...\\\\Podwójny.lnk" still resolves to the Start Menu folder.
  TLink again;
  again.FileName = "C:\\Vorlekv2.5\\Vorlek.exe";
  again.LinkName = "Podwójny";
  again._Desktop = true;
  again.CreateLinks();
  EXPECT_TRUE(FileThere(startMenu + "\\Podwójny.lnk"));
}

TEST_F(LinkTest, AFolderValueThatIsNoTextStopsTheCallAfterTheEarlierLinks) {
  MakeAllFolders();
  const DWORD number = 1;
  // A REG_DWORD where text is expected makes the folder read raise ERegistryException.
  PutValue(HKEY_CURRENT_USER, kShellFolders, "Programs", REG_DWORD,
           std::string(reinterpret_cast<const char*>(&number), sizeof number));
  TLink link;
  link.FileName = "C:\\Vorlekv2.5\\Vorlek.exe";
  link.LinkName = "Vorlek";
  link._Desktop = link._SendTo = link._Programs = link._MenuStart = link._Favorites = true;
  // Desktop and SendTo are saved before Programs raises; Start Menu and Favorites are reached only
  // after it, so they stay empty.
  EXPECT_THROW(link.CreateLinks(), classlib::ERegistryException);
  EXPECT_TRUE(FileThere(root_ + "Desktop\\Vorlek.lnk"));
  EXPECT_TRUE(FileThere(root_ + "SendTo\\Vorlek.lnk"));
  EXPECT_FALSE(AnyFileIn("Start Menu"));
  EXPECT_FALSE(AnyFileIn("Favorites"));
  // The suffix is added before any folder is read.
  EXPECT_EQ(link.LinkName, "Vorlek.lnk");
}

TEST_F(LinkTest, EmptyProgramOrLinkNameShowsTheErrorBoxAndNothingElse) {
  MakeAllFolders();
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\MicroSoft");
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\MicroSoft");
  struct Case {
    const char* fileName;
    const char* linkName;
  } cases[] = {{"C:\\Vorlekv2.5\\Vorlek.exe", ""}, {"", "Vorlek"}, {"", ""}};
  for (const Case& c : cases) {
    TLink link;
    link.FileName = c.fileName;
    link.LinkName = c.linkName;
    link._Desktop = link._SendTo = link._MenuStart = true;
    // Finds the box by its caption and presses OK, so the modal CreateLinks call returns.
    classlib::testing::BoxWatcher watcher("TLink - Błąd");
    link.CreateLinks();  // returns once the watcher pressed OK
    auto seen = watcher.Result();
    ASSERT_TRUE(seen.found) << c.linkName;
    EXPECT_EQ(seen.text,
              "Należy wpisać nazwę programu do którego ma odnosić się skrót,\r"
              "lub nie wpisano nazwy skrótu.");
    EXPECT_TRUE(seen.stopIcon);
    EXPECT_TRUE(seen.okOnly);
    // A rejected call leaves LinkName without the added suffix.
    EXPECT_EQ(link.LinkName, c.linkName);
  }
  // The names are checked before the registry is opened, so the key is never made again.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kExplorer));
  for (const char* name : kValueNames) EXPECT_FALSE(AnyFileIn(name)) << name;
}

TEST_F(LinkTest, NoShellLinkRaisesBeforeTheRegistryIsTouched) {
  // A thread without COM cannot make the object.
  TLink link;
  link.FileName = "C:\\Vorlekv2.5\\Vorlek.exe";
  link.LinkName = "Vorlek";
  link._Desktop = true;
  bool raised = false;
  // A new std::thread has not initialized COM, so creating the ShellLink object fails with
  // CO_E_NOTINITIALIZED.
  std::thread([&] {
    try {
      link.CreateLinks();
    } catch (const classlib::EOleSysError& e) {
      raised = e.ErrorCode() == CO_E_NOTINITIALIZED;
    }
  }).join();
  EXPECT_TRUE(raised);
  EXPECT_EQ(link.LinkName, "Vorlek");
  // The failure comes before the suffix is added and before the Explorer key is opened.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kExplorer));
}

}  // namespace
