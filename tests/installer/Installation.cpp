/*
 * Builds shared test fixtures: the payload read from the build's manifest and tree, scratch
 * folders, one installer copy per test program, and a complete installation driven through the
 * wizard. Payload() and InstallerCopy() compute their results once and keep them in function
 * statics for the whole run. The wizard helpers follow the page order: ToFolderPage, then
 * InstallInto, then "Zakończ" and ExpectExit, as InstallAndFinish shows.
 */
#include "tests/installer/Installation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "product/UninstallList.h"

namespace fs = std::filesystem;

namespace wizardtest {
namespace {

constexpr const char* kInstallerExe = INSTALATOR_EXE;
constexpr const char* kPayloadManifest = PAYLOAD_DIR "/payload.txt";
constexpr const char* kPayloadTree = PAYLOAD_DIR "/tree";

// Upper-cases ASCII letters only and always ends the path in a backslash, so "C:\windows" becomes
// "C:\WINDOWS\".
std::string WindowsFolderLine() {
  char windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryA(windows, sizeof windows);
  std::string w = windows;
  for (char& c : w)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return w.back() == '\\' ? w : w + "\\";
}

}  // namespace

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Contents(const std::string& folder, const std::string& below) {
  std::vector<std::string> all;
  WIN32_FIND_DATAA found;
  // The pattern lists one level; below carries the relative prefix, such as "doc\" inside the
  // folder doc.
  HANDLE find = FindFirstFileA((folder + "\\" + below + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return all;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      all.push_back(below + name + "\\");
      for (std::string& inner : Contents(folder, below + name + "\\"))
        all.push_back(std::move(inner));
    } else {
      all.push_back(below + name);
    }
  } while (FindNextFileA(find, &found));
  FindClose(find);
  // Only the outermost call sorts, once, over every collected name.
  if (below.empty()) std::sort(all.begin(), all.end());
  return all;
}

std::string Member::path() const {
  std::string p = name;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

const std::vector<Member>& Payload() {
  static const std::vector<Member> members = [] {
    std::vector<Member> all;
    std::istringstream manifest(ReadAll(kPayloadManifest));
    std::string line;
    while (std::getline(manifest, line)) {
      Member m;
      std::istringstream fields(line);
      std::string date, time;
      // A manifest line is a name, a tab, then a Y-M-D date and an H:M:S time separated by
      // whitespace.
      std::getline(fields, m.name, '\t');
      fields >> date >> time;
      sscanf(date.c_str(), "%hu-%hu-%hu", &m.time.wYear, &m.time.wMonth, &m.time.wDay);
      sscanf(time.c_str(), "%hu:%hu:%hu", &m.time.wHour, &m.time.wMinute, &m.time.wSecond);
      // Folder members (names ending in "/") keep empty bytes.
      if (!m.folder()) m.bytes = ReadAll((fs::path(kPayloadTree) / m.name).string());
      all.push_back(std::move(m));
    }
    return all;
  }();
  return members;
}

TempFolder::TempFolder() {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(sizeof temp, temp);
  std::random_device rd;
  // Draws random names until CreateDirectoryA makes a new folder, so a name already taken only
  // costs another draw.
  do path_ = std::string(temp) + "vorlek-test-" + std::to_string(rd());
  while (!CreateDirectoryA(path_.c_str(), nullptr));
}

TempFolder::~TempFolder() {
  // Attributes are cleared first so read-only entries do not stop remove_all; errors stay in ec,
  // so the destructor does not throw.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec))
    SetFileAttributesA(it->path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
  fs::remove_all(path_, ec);
}

const std::string& InstallerCopy() {
  static TempFolder folder;
  static const std::string exe = [] {
    std::string to = folder / "Instalator.exe";
    // If the copy fails the exception leaves exe uninitialised, so the next call tries again.
    if (!CopyFileA(kInstallerExe, to.c_str(), FALSE)) throw std::runtime_error("no installer");
    return to;
  }();
  return exe;
}

std::string ExpectedList(const std::string& targetDir, const std::vector<Member>& members) {
  // The settings key line comes first, then one Windows-folder line per shortcut suffix, then the
  // members in reverse payload order, each ended by CRLF; with targetDir "C:\V\", member
  // "doc/a.txt" gives "C:\V\doc\a.txt".
  std::string list = std::string(product::kSettingsKeyLine) + "\r\n";
  for (std::string_view suffix : product::kShortcutSuffixes)
    list += WindowsFolderLine() + std::string(suffix) + "\r\n";
  for (auto m = members.rbegin(); m != members.rend(); ++m) list += targetDir + m->path() + "\r\n";
  return list;
}

size_t LineCount(const std::string& text) {
  size_t n = 0;
  // Counts CRLF pairs, so a last line without one is not counted: "a\r\nb" gives 1, and searching
  // on from at + 2 makes "\r\n\r\n" give 2.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++n;
  return n;
}

void ExpectExit(Program& program, DWORD code, DWORD ms) {
  // A failure here returns from this helper alone, skipping the exit-code check.
  ASSERT_TRUE(program.WaitExit(ms)) << "the program still runs";
  EXPECT_EQ(program.ExitCode(), code);
}

void Screenshot(const Program& program, const std::string& name) {
  CreateDirectoryA(kScreenshots, nullptr);
  program.Screenshot(std::string(kScreenshots) + "\\" + name);
}

void ToFolderPage(const Program& wizard) {
  wizard.Press(wizard.Button("&Dalej"));
  ASSERT_TRUE(WaitFor(10000, [&] { return IsWindowVisible(wizard.GroupBox(" Instalacja: ")); }));
}

bool Finished(const Program& wizard) { return wizard.Button("Zakończ") != nullptr; }

void InstallInto(Program& wizard, const std::string& text, bool byEnter) {
  ToFolderPage(wizard);
  HWND edit = wizard.FolderEdit();
  wizard.SetText(edit, text);
  if (byEnter)
    wizard.Key(edit, VK_RETURN);
  else
    wizard.Press(wizard.Button("&Dalej"));
  // The page is done once a "Zakończ" button exists, waited for up to kInstallTimeout.
  ASSERT_TRUE(WaitFor(kInstallTimeout, [&] { return Finished(wizard); }));
}

void InstallAndFinish(const std::string& currentFolder, const std::string& text,
                      const StartOptions& options) {
  Program wizard(InstallerCopy(), currentFolder, kWizardCaption, options);
  // Stops the test here when a wait inside InstallInto failed, since that assertion only returned
  // from InstallInto.
  ASSERT_NO_FATAL_FAILURE(InstallInto(wizard, text));
  wizard.Press(wizard.Button("Zakończ"));
  ExpectExit(wizard);
}

void ForgetBinding(const std::string& extension) {
  for (const std::string& key : {"." + extension, "Qzn." + extension}) {
    LONG r = RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
    // A missing key counts as removed, so this works before any installation as well as after one.
    ASSERT_TRUE(r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND) << key << ": " << r;
  }
}

}  // namespace wizardtest
