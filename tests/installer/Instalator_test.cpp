// The installer program, driven from outside as a user would drive it; what it leaves on
// disk and in the shell folders is checked afterwards.
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "classlib/testing/RegistryTree.h"
#include "classlib/testing/ScratchRegistry.h"
#include "product/UninstallList.h"
#include "rtl/SysUtils.h"
#include "tests/installer/Installation.h"
#include "tests/installer/TestDrives.h"

namespace fs = std::filesystem;
using classlib::testing::AnsiText;
using classlib::testing::AnsiValue;
using classlib::testing::KeyEntry;
using classlib::testing::ReadTree;
using classlib::testing::RegData;
using classlib::testing::RegistryTree;
using classlib::testing::ValueEntry;
using classlib::testing::WideText;
using classlib::testing::WriteTree;
using wizardtest::ExpectedList;
using wizardtest::ExpectExit;
using wizardtest::Finished;
using wizardtest::ForgetBinding;
using wizardtest::InstallerCopy;
using wizardtest::InstallInto;
using wizardtest::kBoundExtensions;
using wizardtest::kInstallTimeout;
using wizardtest::kScreenshots;
using wizardtest::kWizardCaption;
using wizardtest::LineCount;
using wizardtest::Member;
using wizardtest::Payload;
using wizardtest::Program;
using wizardtest::ReadAll;
using wizardtest::Screenshot;
using wizardtest::TempFolder;
using wizardtest::ToFolderPage;
using wizardtest::WaitFor;

namespace {

// The same program built without its archive, relative to the folder the tests run in.
constexpr const char* kInstallerWithoutArchiveExe = INSTALATOR_WITHOUT_ARCHIVE_EXE;

SYSTEMTIME LocalWriteTime(const std::string& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data);
  FILETIME local;
  SYSTEMTIME t{};
  FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
  FileTimeToSystemTime(&local, &t);
  return t;
}

// Every member in folder (the target as the disk names it), with its bytes and time.
void ExpectMembersIn(const std::string& folder, const std::vector<Member>& members = Payload()) {
  for (const Member& m : members) {
    const std::string path = folder + "\\" + m.path();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
    if (m.folder()) {
      EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY) << path;
      continue;
    }
    EXPECT_EQ(ReadAll(path), m.bytes) << path;
    SYSTEMTIME t = LocalWriteTime(path);
    EXPECT_EQ((std::vector<WORD>{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond}),
              (std::vector<WORD>{m.time.wYear, m.time.wMonth, m.time.wDay, m.time.wHour,
                                 m.time.wMinute, m.time.wSecond}))
        << path;
  }
}

std::string ShellFolder(const char* value) {
  char path[MAX_PATH + 1] = {};
  DWORD size = sizeof path;
  RegGetValueA(HKEY_CURRENT_USER,
               "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", value,
               RRF_RT_REG_SZ, nullptr, path, &size);
  return path;
}

// The shell folders that take the wizard's shortcuts.
const char* const kShortcutFolders[] = {"Desktop", "SendTo", "Start Menu"};

struct LinkFacts {
  std::string path, folder, arguments;
};

LinkFacts ReadLink(const std::string& file) {
  LinkFacts facts;
  IShellLinkA* link = nullptr;
  IPersistFile* persist = nullptr;
  std::wstring wide(file.begin(), file.end());
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
      SUCCEEDED(persist->Load(wide.c_str(), STGM_READ))) {
    char text[MAX_PATH + 1] = {};
    link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH);
    facts.path = text;
    text[0] = 0;
    link->GetWorkingDirectory(text, sizeof text);
    facts.folder = text;
    text[0] = 0;
    link->GetArguments(text, sizeof text);
    facts.arguments = text;
  }
  if (persist) persist->Release();
  if (link) link->Release();
  return facts;
}

std::string WithoutTrailingSlash(std::string path) {
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

// What the stand-in editor program recorded of its starts.
std::string StartLog() {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(sizeof temp, temp);
  return ReadAll(std::string(temp) + "Vorlek-started.txt");
}

// A temporary folder of the installer's own, so that a test sees what it leaves there.
struct OwnTemp {
  TempFolder folder;
  wizardtest::StartOptions Options() const {
    return {.environment = {"TMP=" + folder.Path(), "TEMP=" + folder.Path()}};
  }
};

// Every file and folder below folder, as full paths; a folder's ends in "\".
std::vector<std::string> Below(const std::string& folder) {
  std::vector<std::string> all;
  for (const std::string& name : wizardtest::Contents(folder)) all.push_back(folder + "\\" + name);
  return all;
}

// What target holds that its uninstall list does not name (the list itself aside): what no
// uninstaller will ever remove.
std::vector<std::string> Unlisted(const std::string& target) {
  const std::string list = "\r\n" + ReadAll(target + "\\uninstall.dat");
  std::vector<std::string> unlisted;
  for (const std::string& path : Below(target))
    if (path != target + "\\uninstall.dat" &&
        list.find("\r\n" + path + "\r\n") == std::string::npos)
      unlisted.push_back(path);
  return unlisted;
}

// The shortcuts that the wizard makes, where they are.
std::vector<std::string> ShortcutsLeft() {
  std::vector<std::string> left;
  for (const char* folder : {"Desktop", "SendTo", "Start Menu"}) {
    const std::string link = ShellFolder(folder) + "\\Vorlek.lnk";
    if (GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES) left.push_back(link);
  }
  return left;
}

void DeleteShortcuts() {
  for (const char* folder : {"Desktop", "SendTo", "Start Menu"})
    DeleteFileA((ShellFolder(folder) + "\\Vorlek.lnk").c_str());
}

// The default value of a key of HKEY_CLASSES_ROOT, with its zero byte; its type where it is
// no text.
std::string DefaultText(const std::string& key) {
  std::optional<RegData> v = AnsiValue(HKEY_CLASSES_ROOT, key, "");
  return v && v->type == REG_SZ ? v->bytes : "(" + std::to_string(v ? v->type : ~0u) + ")";
}

// One registry value set for a scope; what was there before (or nothing) comes back after.
class ScopedValue {
 public:
  ScopedValue(HKEY root, std::string path, std::string name, DWORD type, const std::string& bytes)
      : root_(root), path_(std::move(path)), name_(std::move(name)) {
    DWORD size = 0;
    had_ = RegGetValueA(root_, path_.c_str(), name_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type_,
                        nullptr, &size) == ERROR_SUCCESS;
    if (had_) {
      old_.resize(size);
      RegGetValueA(root_, path_.c_str(), name_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type_,
                   old_.data(), &size);
      old_.resize(size);
    }
    Set(type, bytes);
  }
  ~ScopedValue() {
    if (had_)
      Set(type_, old_);
    else
      RegDeleteKeyValueA(root_, path_.c_str(), name_.c_str());
  }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  void Set(DWORD type, const std::string& bytes) {
    if (RegSetKeyValueA(root_, path_.c_str(), name_.c_str(), type, bytes.data(),
                        static_cast<DWORD>(bytes.size())) != ERROR_SUCCESS)
      throw std::runtime_error("cannot set " + path_ + "\\" + name_);
  }
  HKEY root_;
  std::string path_, name_;
  bool had_ = false;
  DWORD type_ = REG_NONE;
  std::string old_;
};

// Where the folder page's labels lie in their group box.
constexpr RECT kStatusArea{12, 52, 12 + 337, 52 + 13};

class COM : public ::testing::Environment {
  void SetUp() override { CoInitialize(nullptr); }
  void TearDown() override { CoUninitialize(); }
};
const auto* const com = ::testing::AddGlobalTestEnvironment(new COM);

TEST(Wizard, WalksItsPagesAndEndsByTheCloseBox) {
  Program wizard(InstallerCopy(), fs::path(InstallerCopy()).parent_path().string(), kWizardCaption);
  HWND memo = wizard.Memo();
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(IsWindowVisible(memo));
  EXPECT_NE(wizardtest::TextOf(memo).find("Vorlek v2.5\r\n==========="), std::string::npos);
  EXPECT_FALSE(IsWindowVisible(wizard.GroupBox(" Instalacja: ")));
  EXPECT_FALSE(IsWindowVisible(wizard.GroupBox(" Zakończenie: ")));
  EXPECT_TRUE(IsWindowEnabled(wizard.Button("&Dalej")));
  EXPECT_TRUE(IsWindowEnabled(wizard.Button("&Anuluj")));
  RECT client;
  GetClientRect(wizard.Window(), &client);
  EXPECT_EQ(client.right, 487);
  EXPECT_EQ(client.bottom, 186);
  Screenshot(wizard, "wizard-1-information.png");

  ToFolderPage(wizard);
  EXPECT_FALSE(IsWindowVisible(memo));
  EXPECT_FALSE(IsWindowVisible(wizard.GroupBox(" Zakończenie: ")));
  HWND edit = wizard.FolderEdit();
  EXPECT_EQ(wizardtest::TextOf(edit), "C:\\Vorlekv2.5");
  EXPECT_TRUE(WaitFor(5000, [&] { return wizard.Focus() == edit; }));
  EXPECT_NE(wizard.Button("&Dalej"), nullptr) << "the caption stays";
  Screenshot(wizard, "wizard-2-folder.png");

  wizard.CloseBox();
  ExpectExit(wizard);
}

void ExpectFinishPage(const Program& wizard) {
  EXPECT_TRUE(IsWindowEnabled(wizard.Button("Zakończ")));
  EXPECT_FALSE(IsWindowEnabled(wizard.Button("&Anuluj")));
  EXPECT_FALSE(IsWindowVisible(wizard.GroupBox(" Instalacja: ")));
  HWND finish = wizard.GroupBox(" Zakończenie: ");
  EXPECT_TRUE(IsWindowVisible(finish));
  EXPECT_TRUE(WaitFor(5000, [&] {
    return wizard.LabelShows(finish, {16, 44, 16, 44}, "Instalacja zakończyła się sukcesem!",
                             {.fontHeight = 13, .bold = true});
  }));
}

TEST(Wizard, InstallsThePayloadAndMakesTheShortcuts) {
  TempFolder scratch;
  const std::string target = scratch / "Vorlekv2.5";
  for (const char* folder : kShortcutFolders)
    DeleteFileA((ShellFolder(folder) + "\\Vorlek.lnk").c_str());
  OwnTemp temp;
  {
    Program wizard(InstallerCopy(), scratch.Path(), kWizardCaption, temp.Options());
    InstallInto(wizard, target);
    ExpectFinishPage(wizard);
    Screenshot(wizard, "wizard-3-finish.png");
    wizard.Press(wizard.Button("Zakończ"));
    ExpectExit(wizard);
  }
  const std::string list = ReadAll(target + "\\uninstall.dat");
  EXPECT_EQ(LineCount(list), 7 + Payload().size());
  EXPECT_EQ(list, ExpectedList(target + "\\", Payload()));
  ExpectMembersIn(target);
  EXPECT_EQ(Below(temp.folder.Path()), std::vector<std::string>{}) << "the archive's copy stayed";
  std::vector<std::string> current;  // the folder the installer ran in
  for (const auto& e : fs::directory_iterator(scratch.Path()))
    current.push_back(e.path().filename().string());
  EXPECT_EQ(current, std::vector<std::string>{"Vorlekv2.5"});

  for (const char* folder : kShortcutFolders) {
    SCOPED_TRACE(folder);
    LinkFacts link = ReadLink(ShellFolder(folder) + "\\Vorlek.lnk");
    EXPECT_EQ(link.path, target + "\\Vorlek.exe");
    EXPECT_EQ(WithoutTrailingSlash(link.folder), target);
    EXPECT_EQ(link.arguments, "");
  }

  // What the shortcut starts: the product's program, in the product's folder.
  LinkFacts link = ReadLink(ShellFolder("Desktop") + "\\Vorlek.lnk");
  const size_t before = StartLog().size();
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + link.path + "\"";
  ASSERT_TRUE(CreateProcessA(link.path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             link.folder.c_str(), &si, &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(StartLog().substr(before), command + "\t" + target + "\r\n");
}

// A key of the prefix's registry, which every test shares, taken away for a scope and put
// back as it was.
class KeyAway {
 public:
  KeyAway(HKEY root, std::string path)
      : root_(root), path_(std::move(path)), tree_(ReadTree(root_, path_)) {
    Delete();
  }
  ~KeyAway() {
    Delete();
    if (!tree_.empty()) WriteTree(root_, std::wstring(path_.begin(), path_.end()), tree_);
  }
  KeyAway(const KeyAway&) = delete;
  KeyAway& operator=(const KeyAway&) = delete;

 private:
  void Delete() const {
    RegDeleteTreeA(root_, path_.c_str());
    RegDeleteKeyA(root_, path_.c_str());
  }
  HKEY root_;
  std::string path_;
  RegistryTree tree_;
};

// Thousands of empty folders on the fixed test drive, for one case: the companion search
// takes seconds over them, as it takes minutes over a large drive. The other cases that
// search the drives hold the same lock and never see them.
class LargeDriveTree {
 public:
  LargeDriveTree() {
    std::error_code ec;
    fs::remove_all(top_, ec);  // left by a run that did not end
    if (!CreateDirectoryA(top_.c_str(), nullptr)) throw std::runtime_error("cannot make " + top_);
    for (int i = 0; i < 40; ++i) {
      const std::string group = top_ + "\\" + std::to_string(i);
      CreateDirectoryA(group.c_str(), nullptr);
      for (int j = 0; j < 100; ++j)
        CreateDirectoryA((group + "\\" + std::to_string(j)).c_str(), nullptr);
    }
  }
  ~LargeDriveTree() {
    std::error_code ec;
    fs::remove_all(top_, ec);
  }
  LargeDriveTree(const LargeDriveTree&) = delete;
  LargeDriveTree& operator=(const LargeDriveTree&) = delete;

 private:
  const std::string top_ = "m:\\Zarosla";  // listed after the drive's first entry
};

// The search answers no message while it walks the drives, for minutes on a large one, and
// users end the program then: the list it leaves names every member it unpacked.
TEST(Wizard, EndedWhileSearchingItLeavesEveryMemberListed) {
  ASSERT_NO_FATAL_FAILURE(wizardtest::ExpectTestDrives());
  // Written only once the search is over: its absence shows the program ended during it.
  const std::string settings = "Software\\Druvok\\Vorlek2.5";
  KeyAway away(HKEY_CURRENT_USER, settings);
  LargeDriveTree tree;
  TempFolder scratch;
  const std::string target = scratch / "Vorlekv2.5";
  constexpr UINT kEnded = 77;
  {
    Program wizard(InstallerCopy(), scratch.Path(), kWizardCaption);
    ToFolderPage(wizard);
    wizard.SetText(wizard.FolderEdit(), target);
    wizard.Press(wizard.Button("&Dalej"));
    HWND page = wizard.GroupBox(" Instalacja: ");
    ASSERT_TRUE(WaitFor(kInstallTimeout, [&] {
      return wizard.LabelShows(page, kStatusArea, "Wyszukiwanie składników...");
    }));
    wizard.End(kEnded);
    ExpectExit(wizard, kEnded);
  }
  ASSERT_FALSE(classlib::testing::KeyExists(HKEY_CURRENT_USER, settings))
      << "the search was over before the program ended";
  const std::string list = ReadAll(target + "\\uninstall.dat");
  EXPECT_EQ(LineCount(list), 7 + Payload().size());
  EXPECT_EQ(list, ExpectedList(target + "\\", Payload()));
  ExpectMembersIn(target);
}

// Stands for the value of a program that the search looks for.
const RegData kSearched{REG_NONE, "searched"};

// Every value an installation writes to the settings key, in the order it writes them.
std::vector<std::pair<std::string, RegData>> InitialSettings() {
  using wizardtest::Dword;
  using wizardtest::Text;
  return {
      {"Konf_SzybkiPodglad", Dword(0)},
      {"Konf_SzybkiReakcja", Dword(1000)},
      {"Konf_AutoHintPHP", Dword(1)},
      {"Konf_AutoHintJS", Dword(1)},
      {"Konf_AutoHintHTM", Dword(1)},
      {"Konf_AutoHintTime", Dword(600)},
      {"Konf_Slownik", Text("DATA\\DATA-PL.DAT")},
      {"Konf_Path_PHP", kSearched},
      {"Konf_Path_PERL", kSearched},
      {"Konf_Path_MYSQL", kSearched},
      {"Konf_Path_Wlasny1", Text("")},
      {"Konf_Path_Wlasny2", Text("")},
      {"Konf_Path_APACHE", kSearched},
      {"Konf_D_Word", kSearched},
      {"Konf_D_Exel", kSearched},
      {"Konf_D_Notatnik", kSearched},
      {"Konf_D_Wordpad", kSearched},
      {"Konf_D_Calc", kSearched},
      {"Konf_D_Teleport", kSearched},
      {"Konf_D_GIF", kSearched},
      {"Konf_D_Photoshop", kSearched},
      {"Konf_D_XaraWeb", kSearched},
      {"Konf_Podglad", Text("%s")},
      {"Konf_AutoAnaliza", Dword(1)},
      {"Konf_AutoAnalizaG", Dword(1)},
      {"Konf_Center", Dword(1)},
      {"Konf_AutoRozwijanie", Dword(1)},
      {"Konf_Rejestracja", Dword(0)},
      {"Konf_Dodatki", Dword(1)},
      {"Konf_Margines", Dword(1)},
      {"Konf_Numer", Dword(1)},
      {"Konf_NaWierzchu", Dword(0)},
      {"Konf_AutoKorekta", Dword(1)},
      {"Konf_AutoHint", Dword(1)},
      {"Konf_UruchPrzeg", Dword(0)},
      {"Konf_Katalog", Dword(1)},
      {"Konf_Bar", Dword(1)},
      {"Konf_Status", Dword(1)},
      {"Konf_Panel1", Dword(1)},
      {"Konf_Kolorowac", Dword(1)},
      {"Konf_AutoNawiasy", Dword(1)},
      {"Konf_AutoCudzy", Dword(1)},
      {"Konf_ZmieniacTyp", Dword(1)},
      {"Konf_AutoZamykanie", Dword(1)},
      {"Konf_NumerowacZero", Dword(0)},
      {"Konf_AutoRozpoznanie", Dword(0)},
      {"Konf_AutoKont", Dword(1)},
      {"Konf_AktualMETA", Dword(0)},
      {"Konf_Kodowanie", Dword(1)},
      {"Konf_Kursor", Dword(1)},
      {"Konf_TAB", Dword(8)},
      {"Konf_Odstep", Dword(1)},
      {"Konf_PrawyMargSize", Dword(80)},
      {"Konf_PrawyMargines", Dword(0)},
      {"Konf_DwieSpacje", Dword(1)},
      {"Konf_UruchPrzegWew", Dword(1)},
      {"Konf_PokazCookies", Dword(1)},
      {"Konf_POM_1", Dword(1)},
      {"Konf_POM_2", Dword(1)},
      {"Konf_POM_3", Dword(1)},
      {"Konf_POM_4", Dword(0)},
      {"Konf_POM_5", Dword(0)},
      {"Konf_POM_6", Dword(0)},
      {"Konf_POM_7", Dword(0)},
      {"Konf_POM_8", Dword(0)},
      {"Konf_POM_9", Dword(1)},
      {"Konf_POM_10", Dword(0)},
      {"Konf_POM_11", Dword(1)},
      {"Konf_POM_12", Dword(0)},
      {"Konf_POM_13", Dword(1)},
      {"Konf_POM_14", Dword(1)},
      {"Konf_POM_15", Dword(0)},
      {"Muzyka", Text("")},
      {"Konf_Left", Dword(10)},
      {"Konf_Top", Dword(10)},
      {"Konf_Width", Dword(999)},
      {"Konf_Height", Dword(999)},
      {"Konf_P1_Maximized", Dword(1)},
      {"Konf_P2_Maximized", Dword(1)},
      {"Konf_P3_Maximized", Dword(1)},
      {"Konf_NoweWersje", Dword(1)},
      {"Konf_ZapisUNIX", Dword(0)},
      {"Konf_Czcionka", Text("Fixedsys")},
      {"Konf_CzcionkaS", Dword(10)},
      {"Konf_KodowanieLoad", Text("")},
      {"Konf_KodowanieSave", Text("")},
  };
}

TEST(Wizard, StoresTheInitialSettingsWithTheProgramsFoundOnTheDrives) {
  ASSERT_NO_FATAL_FAILURE(wizardtest::ExpectTestDrives());
  // The key as an earlier installation left it: the value the installation does not name
  // stays, the others are written over.
  const char key[] = "Software\\Druvok\\Vorlek2.5";
  RegDeleteTreeA(HKEY_CURRENT_USER, key);
  for (const char* name : {"Konf_Inny", "Konf_Czcionka", "Konf_D_GIF"})
    classlib::testing::PutText(HKEY_CURRENT_USER, key, name, "stara");

  TempFolder scratch;
  ASSERT_NO_FATAL_FAILURE(wizardtest::InstallAndFinish(scratch.Path(), scratch / "Vorlekv2.5"));

  EXPECT_EQ(AnsiValue(HKEY_CURRENT_USER, key, "Konf_Inny"), wizardtest::Text("stara"));
  const auto expected = InitialSettings();
  ASSERT_EQ(expected.size(), 86u);
  EXPECT_EQ(wizardtest::ValueCount(HKEY_CURRENT_USER, key), 87u);
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    const RegData written = AnsiValue(HKEY_CURRENT_USER, key, name).value_or(RegData{});
    if (value != kSearched) {
      EXPECT_EQ(written, value);
      continue;
    }
    ASSERT_EQ(written.type, static_cast<DWORD>(REG_SZ));
    ASSERT_FALSE(written.bytes.empty());
    EXPECT_EQ(written.bytes.find('\0'), written.bytes.size() - 1);
    wizardtest::ExpectFound(name, written.bytes.substr(0, written.bytes.size() - 1));
  }
}

// With Wine's heap checks on, a block used after it was freed, or freed twice, faults where a
// plain run might pass; the crash dialog, which would wait for a person, is off.
TEST(Wizard, EndsCleanlyWithHeapChecksOn) {
  ScopedValue noCrashDialog(HKEY_CURRENT_USER, "Software\\Wine\\WineDbg", "ShowCrashDialog",
                            REG_DWORD, std::string(4, '\0'));
  const std::vector<std::pair<const char*, std::function<void(Program&)>>> endings = {
      {"Zakończ", [](Program& w) { w.Press(w.Button("Zakończ")); }},
      {"close box", [](Program& w) { w.CloseBox(); }},
  };
  for (const auto& [name, end] : endings) {
    SCOPED_TRACE(name);
    TempFolder scratch;
    Program wizard(InstallerCopy(), scratch.Path(), kWizardCaption,
                   {.environment = {"WINEDEBUG=warn+heap"}});
    InstallInto(wizard, scratch / "Vorlekv2.5");
    end(wizard);
    ExpectExit(wizard, 0, 60000);
  }
}

TEST(Wizard, TakesTheFolderWithOrWithoutAFinalBackslash) {
  for (const char* ending : {"", "\\"}) {
    SCOPED_TRACE(std::string("ending '") + ending + "'");
    TempFolder scratch;
    const std::string target = scratch / "Produkt";
    Program wizard(InstallerCopy(), scratch.Path(), kWizardCaption);
    InstallInto(wizard, target + ending, /*byEnter=*/*ending != 0);
    wizard.CloseBox();
    ExpectExit(wizard);
    EXPECT_EQ(ReadAll(target + "\\uninstall.dat"), ExpectedList(target + "\\", Payload()));
  }
}

TEST(Wizard, AnEmptyFolderTextInstallsIntoTheCurrentFolder) {
  TempFolder scratch;
  ASSERT_NO_FATAL_FAILURE(wizardtest::InstallAndFinish(scratch.Path(), ""));
  EXPECT_EQ(ReadAll(scratch / "uninstall.dat"), ExpectedList(scratch.Path() + "\\", Payload()));
  ExpectMembersIn(scratch.Path());
}

// Stops at an error box titled "Instalator" with text, which it closes; the wizard stays.
// A screenshot of both is saved under the name given.
void ExpectStopWith(Program& wizard, const std::string& text, const std::string& status,
                    const std::string& screenshot = "") {
  HWND box = wizard.WaitBox("Instalator", kInstallTimeout);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Program::BoxText(box), text);
  if (!screenshot.empty()) {
    Sleep(300);  // let it paint
    CreateDirectoryA(kScreenshots, nullptr);
    wizardtest::ScreenshotOf({wizard.Window(), box}, std::string(kScreenshots) + "\\" + screenshot);
  }
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor(10000, [&] { return !IsWindow(box); }));
  EXPECT_TRUE(wizard.Running());
  HWND page = wizard.GroupBox(" Instalacja: ");
  EXPECT_TRUE(IsWindowVisible(page));
  EXPECT_FALSE(IsWindowEnabled(page));
  EXPECT_FALSE(IsWindowEnabled(wizard.FolderEdit()));
  EXPECT_FALSE(IsWindowEnabled(wizard.Button("&Dalej")));
  EXPECT_FALSE(IsWindowEnabled(wizard.Button("&Anuluj")));
  EXPECT_TRUE(WaitFor(5000, [&] { return wizard.LabelShows(page, kStatusArea, status); }));
  wizard.CloseBox();
  ExpectExit(wizard);
}

// The uninstaller in folder, as the user starts it there, through its removal to its end.
void Uninstall(const std::string& folder) {
  Program u(folder + "\\Uninstall.exe", folder, wizardtest::kUninstallerCaption);
  ASSERT_TRUE(WaitFor(10000, [&] { return IsWindowVisible(u.Button("&TAK")); }));
  u.Press(u.Button("&TAK"));
  ASSERT_TRUE(WaitFor(60000, [&] { return IsWindowVisible(u.Button("&ZAMKNIJ")); }));
  EXPECT_TRUE(u.Boxes("Uninstall").empty());
  u.Press(u.Button("&ZAMKNIJ"));
  ExpectExit(u);
}

// A folder text relative to the folder the installer runs in names the folder it would name
// there, and so do the list's lines and the bound commands, wherever they are read from: the
// uninstaller, started in the product's folder, removes everything but itself.
TEST(Wizard, ARelativeFolderTextInstallsWhereItNamesAndIsListedInFull) {
  const struct Case {
    const char* text;
    const char* target;  // below the scratch folder; the installer runs in its "run"
  } cases[] = {
      {"Vorlek", "run\\Vorlek"}, {"..\\Up", "Up"}, {".\\Data\\..\\Vorlek\\", "run\\Vorlek"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempFolder scratch;
    const std::string run = scratch / "run";
    ASSERT_TRUE(CreateDirectoryA(run.c_str(), nullptr));
    const std::string target = scratch / c.target;
    ASSERT_NO_FATAL_FAILURE(wizardtest::InstallAndFinish(run, c.text));
    EXPECT_EQ(ReadAll(target + "\\uninstall.dat"), ExpectedList(target + "\\", Payload()));
    ExpectMembersIn(target);
    const std::string program = target + "\\Vorlek.exe";
    EXPECT_EQ(DefaultText("VorlekFile\\DefaultIcon"), program + ",0" + '\0');
    for (const char* verb : {"open", "Edytuj"})
      EXPECT_EQ(DefaultText(std::string("VorlekFile\\shell\\") + verb + "\\command"),
                "\"" + program + "\" \"%1\"" + '\0')
          << verb;
    ASSERT_NO_FATAL_FAILURE(Uninstall(target));
    EXPECT_EQ(Below(target), std::vector<std::string>{target + "\\Uninstall.exe"});
  }
}

// Windows takes no folder name of more than 259 characters: the installation stops at once,
// before anything is made.
TEST(Wizard, AFolderTextThatIsNoPathStopsTheInstallation) {
  TempFolder scratch;
  OwnTemp temp;
  const std::string text(300, 'V');
  Program wizard(InstallerCopy(), scratch.Path(), kWizardCaption, temp.Options());
  ToFolderPage(wizard);
  wizard.SetText(wizard.FolderEdit(), text);
  wizard.Press(wizard.Button("&Dalej"));
  ExpectStopWith(wizard, "Nieprawidłowa nazwa katalogu: " + text, "Kopiowanie plików...");
  EXPECT_EQ(Below(scratch.Path()), std::vector<std::string>{});
  EXPECT_EQ(Below(temp.folder.Path()), std::vector<std::string>{});
}

TEST(Wizard, StopsWhenTheTargetsParentIsMissing) {
  TempFolder scratch;
  OwnTemp temp;
  Program wizard(InstallerCopy(), scratch.Path(), kWizardCaption, temp.Options());
  ToFolderPage(wizard);
  wizard.SetText(wizard.FolderEdit(), scratch / "brak\\Vorlekv2.5");
  wizard.Press(wizard.Button("&Dalej"));
  ExpectStopWith(wizard, rtl::InOutErrorText(ERROR_PATH_NOT_FOUND), "Kopiowanie plików...");
  EXPECT_EQ(Below(scratch.Path()), std::vector<std::string>{});
  EXPECT_EQ(Below(temp.folder.Path()), std::vector<std::string>{}) << "the archive's copy stayed";
}

// Started from a folder that takes no file, as from a CD, the installer installs all the
// same: its copy of the archive goes to the temporary folder, and from there too.
TEST(Wizard, InstallsFromAFolderThatTakesNoFile) {
  TempFolder scratch;
  OwnTemp temp;
  // Made so by the test run (the read-only attribute does not protect a folder).
  const std::string current = "C:\\vorlek-tylko-odczyt";
  ASSERT_NE(GetFileAttributesA(current.c_str()), INVALID_FILE_ATTRIBUTES);
  HANDLE probe = CreateFileA((current + "\\probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    GTEST_SKIP() << current << " takes new files (a run with rights that override permissions)";
  }
  const std::string target = scratch / "cel";
  {
    Program wizard(InstallerCopy(), current, kWizardCaption, temp.Options());
    InstallInto(wizard, target);
    ExpectFinishPage(wizard);
    wizard.Press(wizard.Button("Zakończ"));
    ExpectExit(wizard);
  }
  EXPECT_EQ(ReadAll(target + "\\uninstall.dat"), ExpectedList(target + "\\", Payload()));
  ExpectMembersIn(target);
  EXPECT_EQ(Below(temp.folder.Path()), std::vector<std::string>{}) << "the archive's copy stayed";
  EXPECT_EQ(Below(current), std::vector<std::string>{});
}

// Installs into target, where the members failing (in directory order) cannot unpack: the
// installation stops naming how many and the first of them, the others are unpacked, no
// shortcut is made, and once the program has ended the list names every member.
void ExpectStopAtMembersThatDoNotUnpack(const TempFolder& scratch, const std::string& target,
                                        const std::vector<Member>& failing,
                                        const std::string& screenshot) {
  ASSERT_FALSE(failing.empty());
  for (const char* folder : kShortcutFolders)
    DeleteFileA((ShellFolder(folder) + "\\Vorlek.lnk").c_str());
  {
    Program wizard(InstallerCopy(), scratch.Path(), kWizardCaption);
    ToFolderPage(wizard);
    wizard.SetText(wizard.FolderEdit(), target);
    wizard.Press(wizard.Button("&Dalej"));
    ExpectStopWith(wizard,
                   "Nie udało się rozpakować wszystkich plików programu (" +
                       std::to_string(failing.size()) + " z " + std::to_string(Payload().size()) +
                       "). Pierwszy z nich: " + target + "\\" + failing.front().path(),
                   "Dekompresuje pliki...Prosze czekać!", screenshot);
  }
  EXPECT_EQ(ReadAll(target + "\\uninstall.dat"), ExpectedList(target + "\\", Payload()));
  std::vector<Member> unpacked;
  for (const Member& m : Payload())
    if (std::none_of(failing.begin(), failing.end(),
                     [&](const Member& f) { return f.name == m.name; }))
      unpacked.push_back(m);
  ExpectMembersIn(target, unpacked);
  for (const char* folder : kShortcutFolders)
    EXPECT_EQ(GetFileAttributesA((ShellFolder(folder) + "\\Vorlek.lnk").c_str()),
              INVALID_FILE_ATTRIBUTES)
        << folder;
}

TEST(Wizard, StopsWhenMembersPathsGrowTooLong) {
  TempFolder scratch;
  // A folder text of 233 characters, deep in folders that exist: the longest members'
  // paths pass 259.
  const std::string level = "Katalog o bardzo dlugiej nazwie";
  std::string target = scratch.Path();
  while (target.size() + 1 + 2 * level.size() < 233) {
    target += "\\" + level;
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr)) << target;
  }
  target += "\\" + std::string(233 - target.size() - 1, 'V');
  std::vector<Member> failing;
  for (const Member& m : Payload())
    if (target.size() + 1 + m.path().size() > 259) failing.push_back(m);
  ExpectStopAtMembersThatDoNotUnpack(scratch, target, failing, "stop-paths-too-long.png");
}

TEST(Wizard, StopsWhenAnOldMemberFileIsReadOnly) {
  TempFolder scratch;
  const std::string target = scratch / "Vorlekv2.5";
  const Member& old = Payload()[1];
  ASSERT_FALSE(old.folder());
  ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
  const std::string file = target + "\\" + old.path();
  std::ofstream(file, std::ios::binary) << "wersja 2.4";
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE probe = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    GTEST_SKIP() << "read-only files take writes (a run with rights that override permissions)";
  }
  ExpectStopAtMembersThatDoNotUnpack(scratch, target, {old}, "stop-read-only-member.png");
  EXPECT_EQ(ReadAll(file), "wersja 2.4");
}

// The installer with its archive damaged in place: the archive's bytes are found in the
// program file, changed by damage (which keeps their length) and saved as exe.
void WriteDamagedInstaller(const std::string& exe,
                           const std::function<void(std::string&)>& damage) {
  std::string program = ReadAll(InstallerCopy());
  std::string archive = ReadAll(std::string(PAYLOAD_DIR) + "/payload.zip");
  const size_t at = program.find(archive);
  ASSERT_NE(at, std::string::npos) << "the archive is not in the program";
  ASSERT_FALSE(archive.empty());
  damage(archive);
  program.replace(at, archive.size(), archive);
  std::ofstream(exe, std::ios::binary) << program;
}

// Where the structures of a ZIP archive stand, and their fields.
size_t EndRecordAt(const std::string& zip) { return zip.rfind(std::string("PK\5\6", 4)); }
uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
void PutLe(std::string& b, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>(value >> (8 * i));
}
size_t CentralHeaderAt(const std::string& zip, int index) {
  size_t at = Le32(zip, EndRecordAt(zip) + 16);
  for (int i = 0; i < index; ++i)
    at += 46 + (Le32(zip, at + 28) & 0xFFFF) + (Le32(zip, at + 30) & 0xFFFF) +
          (Le32(zip, at + 32) & 0xFFFF);
  return at;
}

// The installer's archive damaged in three ways, and the error each one stops with.
struct DamagedPayload {
  const char* what;
  std::function<void(std::string&)> damage;
  std::string text;
};

const std::vector<DamagedPayload>& DamagedPayloads() {
  static const std::vector<DamagedPayload> damaged = {
      {"the end record's directory offset one byte off",
       [](std::string& zip) {
         const size_t end = EndRecordAt(zip);
         PutLe(zip, end + 16, Le32(zip, end + 16) + 1, 4);
       },
       "Instalator jest uszkodzony: nie da się odczytać spisu plików programu w jego archiwum."},
      {"the 11th central header's signature zeroed",
       [](std::string& zip) { PutLe(zip, CentralHeaderAt(zip, 10), 0, 4); },
       "Instalator jest uszkodzony: nie da się odczytać spisu plików programu w jego archiwum."},
      {"an end record that counts no entries and points at itself",
       [](std::string& zip) {
         const size_t end = EndRecordAt(zip);
         PutLe(zip, end + 8, 0, 2);
         PutLe(zip, end + 10, 0, 2);
         PutLe(zip, end + 16, static_cast<uint32_t>(end), 4);
       },
       "Instalator jest uszkodzony: jego archiwum nie zawiera żadnego pliku programu."},
  };
  return damaged;
}

// Starts the installer exe in folder and installs into target, where it stops at its
// damaged archive while it copies the files, before anything is made; the program ends by
// its close box, with exit code 0.
void ExpectStopAtDamage(const std::string& exe, const std::string& folder,
                        const std::string& target, const DamagedPayload& damaged,
                        const wizardtest::StartOptions& options,
                        const std::string& screenshot = "") {
  Program wizard(exe, folder, kWizardCaption, options);
  ToFolderPage(wizard);
  wizard.SetText(wizard.FolderEdit(), target);
  wizard.Press(wizard.Button("&Dalej"));
  ExpectStopWith(wizard, damaged.text, "Kopiowanie plików...", screenshot);
}

const char kSettingsKey[] = "Software\\Druvok\\Vorlek2.5";

// What an installation puts in the registry: its settings, its class and its bindings.
std::map<std::string, RegistryTree> InstalledKeys() {
  std::map<std::string, RegistryTree> keys;
  keys["HKCU\\" + std::string(kSettingsKey)] = ReadTree(HKEY_CURRENT_USER, kSettingsKey);
  keys["VorlekFile"] = ReadTree(HKEY_CLASSES_ROOT, "VorlekFile");
  for (const char* extension : kBoundExtensions)
    for (const char* prefix : {".", "Qzn."})
      keys[prefix + std::string(extension)] =
          ReadTree(HKEY_CLASSES_ROOT, prefix + std::string(extension));
  return keys;
}

// A damaged archive installs nothing: the installation stops with the installer named as
// damaged before the target folder is made, and nothing is bound, linked or configured.
TEST(Wizard, StopsAtAnArchiveWhoseDirectoryIsDamaged) {
  KeyAway away(HKEY_CURRENT_USER, kSettingsKey);
  for (const DamagedPayload& damaged : DamagedPayloads()) {
    SCOPED_TRACE(damaged.what);
    for (const char* extension : kBoundExtensions) ForgetBinding(extension);
    DeleteShortcuts();
    TempFolder scratch;
    OwnTemp temp;
    const std::string exe = scratch / "Instalator.exe";
    ASSERT_NO_FATAL_FAILURE(WriteDamagedInstaller(exe, damaged.damage));
    ExpectStopAtDamage(exe, scratch.Path(), scratch / "Vorlekv2.5", damaged, temp.Options(),
                       &damaged == &DamagedPayloads().front() ? "stop-damaged-archive.png" : "");
    EXPECT_EQ(Below(scratch.Path()), std::vector<std::string>{exe}) << "a target was made";
    EXPECT_EQ(Below(temp.folder.Path()), std::vector<std::string>{});
    for (const char* extension : kBoundExtensions)
      EXPECT_EQ(ReadTree(HKEY_CLASSES_ROOT, std::string(".") + extension), RegistryTree{})
          << extension;
    EXPECT_EQ(ShortcutsLeft(), std::vector<std::string>{});
    EXPECT_FALSE(classlib::testing::KeyExists(HKEY_CURRENT_USER, kSettingsKey));
  }
}

// A damaged installer run over a finished installation stops before its folder or its list
// is touched: the installation stays exactly as it was, every file on its list, and its
// uninstaller then removes it all.
TEST(Wizard, ADamagedInstallerLeavesAnEarlierInstallationAsItWas) {
  TempFolder scratch;
  const std::string target = scratch / "Vorlekv2.5";
  ASSERT_NO_FATAL_FAILURE(wizardtest::InstallAndFinish(scratch.Path(), target));
  const std::string list = ReadAll(target + "\\uninstall.dat");
  ASSERT_EQ(LineCount(list), 149u);
  const std::vector<std::string> files = Below(target);
  const std::map<std::string, RegistryTree> keys = InstalledKeys();
  const std::vector<std::string> shortcuts = ShortcutsLeft();
  ASSERT_EQ(shortcuts.size(), 3u);
  const std::string exe = scratch / "Uszkodzony.exe";
  for (const DamagedPayload& damaged : DamagedPayloads()) {
    SCOPED_TRACE(damaged.what);
    OwnTemp temp;
    ASSERT_NO_FATAL_FAILURE(WriteDamagedInstaller(exe, damaged.damage));
    ExpectStopAtDamage(exe, scratch.Path(), target, damaged, temp.Options(),
                       &damaged == &DamagedPayloads().front() ? "stop-damaged-reinstall.png" : "");
    EXPECT_EQ(ReadAll(target + "\\uninstall.dat"), list);
    EXPECT_EQ(Below(target), files);
    EXPECT_EQ(Unlisted(target), std::vector<std::string>{});
    EXPECT_EQ(Below(temp.folder.Path()), std::vector<std::string>{});
    EXPECT_EQ(InstalledKeys(), keys);
    EXPECT_EQ(ShortcutsLeft(), shortcuts);
  }
  ASSERT_NO_FATAL_FAILURE(Uninstall(target));
  EXPECT_EQ(Below(target), std::vector<std::string>{target + "\\Uninstall.exe"});
}

// Users end an installer that seems to hang, also while it unpacks: every file and folder
// it put on disk by then is on the list, and the list is the whole one.
TEST(Wizard, EndedWhileUnpackingItLeavesEveryFileListed) {
  constexpr UINT kEnded = 78;
  bool midway = false;
  for (int attempt = 0; attempt < 5 && !midway; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    TempFolder scratch;
    const std::string target = scratch / "Vorlekv2.5";
    {
      Program wizard(InstallerCopy(), scratch.Path(), kWizardCaption);
      ToFolderPage(wizard);
      wizard.SetText(wizard.FolderEdit(), target);
      wizard.Press(wizard.Button("&Dalej"));
      // The first member on disk: the unpacking has begun. Looked for at once, again and
      // again, since the whole takes a moment only.
      bool begun = false;
      for (DWORD start = GetTickCount(); !begun && GetTickCount() - start < kInstallTimeout;
           Sleep(1))
        begun = GetFileAttributesA((target + "\\Vorlek.exe").c_str()) != INVALID_FILE_ATTRIBUTES;
      ASSERT_TRUE(begun);
      wizard.End(kEnded);
      ExpectExit(wizard, kEnded);
    }
    const size_t onDisk = Below(target).size() - 1;  // the list aside
    midway = onDisk < Payload().size();
    EXPECT_EQ(ReadAll(target + "\\uninstall.dat"), ExpectedList(target + "\\", Payload()));
    EXPECT_EQ(Unlisted(target), std::vector<std::string>{});
  }
  EXPECT_TRUE(midway) << "every attempt ended after the unpacking";
}

// A drive of the test run with little room: a small file system of its own (C:\vorlek-pelny,
// made by full-drive.sh), where the case fills all but free bytes. Skips the case where the
// run could not make one.
class SmallDrive {
 public:
  explicit SmallDrive(ULONGLONG free) {
    ULARGE_INTEGER available{}, total{};
    if (!GetDiskFreeSpaceExA(kRoot, &available, &total, nullptr) || total.QuadPart > (64u << 20)) {
      small_ = false;
      return;
    }
    Empty();
    GetDiskFreeSpaceExA(kRoot, &available, nullptr, nullptr);
    if (available.QuadPart > free) {
      std::ofstream filler(Filler(), std::ios::binary);
      const std::string block(4096, 'x');
      for (ULONGLONG left = available.QuadPart - free; left >= block.size(); left -= block.size())
        filler.write(block.data(), block.size());
    }
  }
  ~SmallDrive() {
    if (small_) Empty();
  }
  SmallDrive(const SmallDrive&) = delete;
  SmallDrive& operator=(const SmallDrive&) = delete;
  bool Small() const { return small_; }
  std::string Root() const { return kRoot; }
  std::string Filler() const { return std::string(kRoot) + "\\wypelniacz.bin"; }

 private:
  static void Empty() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(kRoot, ec)) fs::remove_all(e.path(), ec);
  }
  static constexpr const char* kRoot = "C:\\vorlek-pelny";
  bool small_ = true;
};

// The target's drive fills up while the members are unpacked: the installation stops naming
// the members that did not unpack, every one that did is on the list, and the uninstaller
// then removes them all.
TEST(Wizard, ADriveThatFillsUpLeavesEveryFileListed) {
  SmallDrive drive(500 * 1024);
  if (!drive.Small()) GTEST_SKIP() << "the test run has no small drive (a mount was refused)";
  const std::string target = drive.Root() + "\\Vorlek";
  {
    Program wizard(InstallerCopy(), drive.Root(), kWizardCaption);
    ToFolderPage(wizard);
    wizard.SetText(wizard.FolderEdit(), target);
    wizard.Press(wizard.Button("&Dalej"));
    HWND box = wizard.WaitBox("Instalator", kInstallTimeout);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(
        Program::BoxText(box).rfind("Nie udało się rozpakować wszystkich plików programu (", 0), 0u)
        << Program::BoxText(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor(10000, [&] { return !IsWindow(box); }));
    wizard.CloseBox();
    ExpectExit(wizard);
  }
  const size_t onDisk = Below(target).size() - 1;  // the list aside
  EXPECT_GT(onDisk, 2u);
  EXPECT_LT(onDisk, Payload().size()) << "the drive did not fill";
  EXPECT_EQ(ReadAll(target + "\\uninstall.dat"), ExpectedList(target + "\\", Payload()));
  EXPECT_EQ(Unlisted(target), std::vector<std::string>{});
  ASSERT_NO_FATAL_FAILURE(Uninstall(target));
  EXPECT_EQ(Below(target), std::vector<std::string>{target + "\\Uninstall.exe"});
}

// A reinstallation started from a full drive, whose temporary folder is there too: the copy
// of the archive cannot be made, the installation stops before the earlier list is touched,
// and no part of the copy stays.
TEST(Wizard, AReinstallationFromAFullDriveKeepsTheEarlierList) {
  TempFolder scratch;
  const std::string target = scratch / "Vorlekv2.5";
  ASSERT_NO_FATAL_FAILURE(wizardtest::InstallAndFinish(scratch.Path(), target));
  const std::string list = ReadAll(target + "\\uninstall.dat");
  ASSERT_EQ(LineCount(list), 149u);

  SmallDrive drive(100 * 1024);
  if (!drive.Small()) GTEST_SKIP() << "the test run has no small drive (a mount was refused)";
  const wizardtest::StartOptions onTheDrive{
      .environment = {"TMP=" + drive.Root(), "TEMP=" + drive.Root()}};
  Program wizard(InstallerCopy(), drive.Root(), kWizardCaption, onTheDrive);
  ToFolderPage(wizard);
  wizard.SetText(wizard.FolderEdit(), target);
  wizard.Press(wizard.Button("&Dalej"));
  ExpectStopWith(wizard, rtl::InOutErrorText(ERROR_DISK_FULL), "Kopiowanie plików...",
                 "stop-full-drive.png");
  EXPECT_EQ(ReadAll(target + "\\uninstall.dat"), list);
  EXPECT_EQ(Below(drive.Root()), std::vector<std::string>{drive.Filler()});
}

// A registered name that is no text stops the making of the wizard: the reason shows in
// the error box, no window opens, and the program ends with exit code 1.
TEST(Wizard, ARegisteredOwnerThatIsNoTextEndsTheProgramWithItsReason) {
  ScopedValue owner(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                    "RegisteredOwner", REG_BINARY, "\x01\x02");
  TempFolder scratch;
  Program program(InstallerCopy(), scratch.Path(), kWizardCaption, {.waitForWindow = false});
  HWND box = program.WaitBox("Instalator", 30000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Program::BoxText(box), "Invalid data type for 'RegisteredOwner'");
  EXPECT_EQ(program.ShownWindow(), nullptr);
  Sleep(300);  // let it paint
  CreateDirectoryA(kScreenshots, nullptr);
  wizardtest::ScreenshotOf({box}, std::string(kScreenshots) + "\\stop-at-start.png");
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  ExpectExit(program, 1);
}

TEST(Wizard, StopsWithAClearErrorWhenItCarriesNoArchive) {
  TempFolder scratch;
  OwnTemp temp;
  const std::string target = scratch / "cel";
  const std::string exe = scratch / "Instalator.exe";
  ASSERT_TRUE(CopyFileA(kInstallerWithoutArchiveExe, exe.c_str(), FALSE));
  Program wizard(exe, scratch.Path(), kWizardCaption, temp.Options());
  ToFolderPage(wizard);
  wizard.SetText(wizard.FolderEdit(), target);
  wizard.Press(wizard.Button("&Dalej"));
  ExpectStopWith(wizard, "Instalator jest uszkodzony: brak w nim archiwum z plikami programu.",
                 "Kopiowanie plików...");
  EXPECT_EQ(Below(scratch.Path()), std::vector<std::string>{exe});
  EXPECT_EQ(Below(temp.folder.Path()), std::vector<std::string>{});
}

TEST(Wizard, EscOnTheFolderPageEndsTheProgram) {
  TempFolder scratch;
  Program wizard(InstallerCopy(), scratch.Path(), kWizardCaption);
  ToFolderPage(wizard);
  HWND edit = wizard.FolderEdit();
  wizard.SetText(edit, scratch / "cel");
  ASSERT_TRUE(WaitFor(5000, [&] { return wizard.Focus() == edit; }));
  wizard.Key(edit, VK_ESCAPE);
  ExpectExit(wizard);
  EXPECT_EQ(GetFileAttributesA((scratch / "cel").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Wizard, ThePickerShowsOverTheWizardAndEscChangesNothing) {
  Program wizard(InstallerCopy(), fs::path(InstallerCopy()).parent_path().string(), kWizardCaption);
  ToFolderPage(wizard);
  HWND folderButton = wizard.Button("");
  ASSERT_NE(folderButton, nullptr);
  wizard.Press(folderButton);
  HWND picker = nullptr;
  ASSERT_TRUE(WaitFor(10000, [&] {
    picker = FindWindowA(nullptr, "Katalog...");
    return picker && IsWindowVisible(picker);
  }));
  RECT client;
  GetClientRect(picker, &client);
  EXPECT_EQ(client.right, 250);
  EXPECT_EQ(client.bottom, 308);
  EXPECT_TRUE(GetWindowLongA(picker, GWL_EXSTYLE) & WS_EX_TOPMOST);
  Sleep(300);  // let it paint
  CreateDirectoryA(kScreenshots, nullptr);
  wizardtest::ScreenshotOf({wizard.Window(), picker}, std::string(kScreenshots) + "\\picker.png");
  wizard.Key(wizard.Focus(), VK_ESCAPE);
  ASSERT_TRUE(WaitFor(10000, [&] { return !IsWindowVisible(picker); }));
  EXPECT_EQ(wizardtest::TextOf(wizard.FolderEdit()), "C:\\Vorlekv2.5");
  wizard.CloseBox();
  ExpectExit(wizard);
}

// Opens document through the shell with verb, as a double click or the context menu does,
// and gives the command line that the started program recorded.
std::string OpenThroughTheShell(const char* verb, const std::string& document) {
  const size_t before = StartLog().size();
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = verb;
  info.lpFile = document.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExA(&info) || !info.hProcess) {
    ADD_FAILURE() << verb << " " << document << ": nothing started";
    return "";
  }
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(info.hProcess, &code);
  EXPECT_EQ(code, 0u) << verb;
  CloseHandle(info.hProcess);
  const std::string started = StartLog().substr(before);
  return started.substr(0, started.find('\t'));
}

TEST(Wizard, BindsTheExtensionsAndTheShellOpensTheirDocumentsInTheProduct) {
  const std::map<std::string, RegistryTree> earlier = {
      {"php",
       {{KeyEntry(L""), {}},
        {ValueEntry(L"", L""), AnsiText("phpfile")},
        {ValueEntry(L"", L"Content Type"), AnsiText("application/x-php")},
        {ValueEntry(L"", L"Opis"), WideText(REG_SZ, L"Σελίδα PHP 頁")},
        {KeyEntry(L"OpenWithProgids"), {}},
        {ValueEntry(L"OpenWithProgids", L"phpfile"), {REG_NONE, ""}}}},
      {"js",
       {{KeyEntry(L""), {}},
        {ValueEntry(L"", L""), AnsiText("JSFile")},
        {ValueEntry(L"", L"PerceivedType"), AnsiText("text")}}},
      {"css",
       {{KeyEntry(L""), {}},
        {ValueEntry(L"", L""), AnsiText("CSSfile")},
        {ValueEntry(L"", L"Content Type"), AnsiText("text/css")}}},
  };
  for (const auto& [extension, tree] : earlier) {
    ForgetBinding(extension);
    WriteTree(HKEY_CLASSES_ROOT, L"." + std::wstring(extension.begin(), extension.end()), tree);
  }
  TempFolder scratch;
  // A blank and a Polish letter: the commands quote the program's path.
  const std::string target = scratch / "Mój Vorlek";
  ASSERT_NO_FATAL_FAILURE(wizardtest::InstallAndFinish(scratch.Path(), target));

  for (const char* extension : kBoundExtensions)
    EXPECT_EQ(DefaultText(std::string(".") + extension), std::string("VorlekFile", 11))
        << extension;
  for (const auto& [extension, tree] : earlier)
    EXPECT_EQ(ReadTree(HKEY_CLASSES_ROOT, "Qzn." + extension), tree) << extension;
  const std::string program = target + "\\Vorlek.exe";
  const std::string command = "\"" + program + "\" \"%1\"";
  EXPECT_EQ(DefaultText("VorlekFile\\DefaultIcon"), program + ",0" + '\0');
  EXPECT_EQ(DefaultText("VorlekFile\\shell\\open\\command"), command + '\0');
  EXPECT_EQ(DefaultText("VorlekFile\\shell\\Edytuj"), std::string("Otwórz w Vorlek...") + '\0');
  EXPECT_EQ(DefaultText("VorlekFile\\shell\\Edytuj\\command"), command + '\0');

  for (const auto& [verb, name] :
       {std::pair{"open", "strona główna.php"}, {"Edytuj", "styl.css"}}) {
    SCOPED_TRACE(verb);
    const std::string document = scratch / name;
    std::ofstream(document) << "<?php ?>";
    EXPECT_EQ(OpenThroughTheShell(verb, document), "\"" + program + "\" \"" + document + "\"");
  }
}

TEST(Wizard, StopsAtAnExtensionWhoseBindingIsNoText) {
  for (const char* extension : kBoundExtensions) ForgetBinding(extension);
  const RegistryTree css = {{KeyEntry(L""), {}},
                            {ValueEntry(L"", L""), {REG_DWORD, std::string("\x01\0\0\0", 4)}}};
  WriteTree(HKEY_CLASSES_ROOT, L".css", css);
  // Every later installation would stop there too.
  struct Unbind {
    ~Unbind() { ForgetBinding("css"); }
  } unbind;
  DeleteShortcuts();
  TempFolder scratch;
  Program wizard(InstallerCopy(), scratch.Path(), kWizardCaption);
  ToFolderPage(wizard);
  wizard.SetText(wizard.FolderEdit(), scratch / "Vorlekv2.5");
  wizard.Press(wizard.Button("&Dalej"));
  ExpectStopWith(wizard, "Błąd! Wystąpił błąd wzwiązany z rejestrem!", "Tworzenie skrótów...",
                 "registry-error.png");

  for (const char* extension : {"php", "php3", "php4", "phtml", "cgi", "pl", "js"})
    EXPECT_EQ(DefaultText(std::string(".") + extension), std::string("VorlekFile", 11))
        << extension;
  EXPECT_EQ(ReadTree(HKEY_CLASSES_ROOT, ".css"), css);
  for (const char* extension : {"css", "sql", "thtm", "zqt"})
    EXPECT_EQ(ReadTree(HKEY_CLASSES_ROOT, std::string("Qzn.") + extension), RegistryTree{})
        << extension;
  for (const char* extension : {"sql", "thtm", "zqt"})
    EXPECT_EQ(ReadTree(HKEY_CLASSES_ROOT, std::string(".") + extension), RegistryTree{})
        << extension;
  EXPECT_EQ(ShortcutsLeft(), std::vector<std::string>{});
}

}  // namespace
