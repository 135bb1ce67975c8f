// The uninstaller program, driven from outside as a user would drive it: over a real
// installation made by the installer, and over lists and folders that a case writes itself.
// What it leaves on disk and in the registry is checked afterwards.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "classlib/testing/RegistryTree.h"
#include "product/UninstallList.h"
#include "tests/installer/Installation.h"

using classlib::testing::AnsiText;
using classlib::testing::AnsiValue;
using classlib::testing::KeyEntry;
using classlib::testing::ReadTree;
using classlib::testing::RegData;
using classlib::testing::RegistryTree;
using classlib::testing::ValueEntry;
using classlib::testing::WideText;
using classlib::testing::WriteTree;
using wizardtest::Contents;
using wizardtest::ExpectExit;
using wizardtest::ForgetBinding;
using wizardtest::kBoundExtensions;
using wizardtest::kScreenshots;
using wizardtest::kUninstallerCaption;
using wizardtest::LabelLook;
using wizardtest::LineCount;
using wizardtest::Payload;
using wizardtest::Program;
using wizardtest::ReadAll;
using wizardtest::Screenshot;
using wizardtest::TempFolder;
using wizardtest::WaitFor;

namespace {

// The program as the build makes it, relative to the folder the tests run in.
constexpr const char* kUninstallExe = UNINSTALL_EXE;

// The extensions the removal gives back, in its order, as their keys name them.
const char* const kRestoredExtensions[] = {"sql",  "css", "html", "htm", "shtml", "phtml", "php4",
                                           "php3", "php", "pas",  "dpr", "cpp",   "c",     "h",
                                           "me",   "txt", "thtm", "prj", "cgi",   "pl",    "js"};

const std::string kSettingsKey = "Software\\Druvok\\Vorlek2.5";
const std::string kSettingsParent = "Software\\Druvok";

const char* const kQuestionText = "Czy na pewo chcesz usunąć Vorlek'a?";
const char* const kDoneText = "Vorlek'a usunięto poprawnie.";
const char* const kMissingListText = "Brak głownego pliku: UNINSTALL.DAT";
const char* const kRemovalErrorText = "Wystąpił błąd podczas usuwania plików.";
const char* const kRegistryErrorText = "Błąd! Wystąpił błąd wzwiązany z rejestrem!";
// The boxes carry the program file's name.
const char* const kBoxTitle = "Uninstall";

// Where the window's labels lie, and how they paint.
constexpr RECT kLabel1Area{128, 32, 128, 32};
constexpr LabelLook kLabel1Look{.fontHeight = 16, .bold = true, .color = RGB(0, 0, 128)};
constexpr RECT kLabel2Area{136, 56, 136, 56};
constexpr LabelLook kLabel2Look{.bold = true};

constexpr DWORD kRemovalTimeout = 60000;

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The product's settings as an installation leaves them.
void MakeSettings() {
  RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey.c_str());
  WriteTree(HKEY_CURRENT_USER, std::wstring(kSettingsKey.begin(), kSettingsKey.end()),
            {{KeyEntry(L""), {}},
             {ValueEntry(L"", L"Katalog"), AnsiText("C:\\Vorlekv2.5\\")},
             {ValueEntry(L"", L"Uruchomienia"), {REG_DWORD, std::string(4, '\0')}},
             {KeyEntry(L"Programy"), {}},
             {ValueEntry(L"Programy", L"Przeglądarka"), AnsiText("C:\\Przeglądarka\\p.exe")}});
}

// The uninstaller started in folder, from its own file there, as the user starts it.
Program UninstallerIn(const std::string& folder, const wizardtest::StartOptions& options = {}) {
  return Program(folder + "\\Uninstall.exe", folder, kUninstallerCaption, options);
}

bool ShowsQuestion(const Program& u) {
  return u.LabelShows(u.Window(), kLabel1Area, kQuestionText, kLabel1Look) &&
         IsWindowVisible(u.Button("&NIE")) && IsWindowVisible(u.Button("&TAK")) &&
         !IsWindowVisible(u.Button("&ZAMKNIJ"));
}

// Waits for the question; when it does not come, the screen as it stood is saved to show why.
bool AsksTheQuestion(const Program& u) {
  if (WaitFor(5000, [&] { return ShowsQuestion(u); })) return true;
  CreateDirectoryA(kScreenshots, nullptr);
  wizardtest::ScreenshotOf({GetDesktopWindow()},
                           std::string(kScreenshots) + "\\uninstall-no-question.png");
  return false;
}

bool ShowsEnd(const Program& u) {
  return u.LabelShows(u.Window(), kLabel1Area, kDoneText, kLabel1Look) &&
         IsWindowVisible(u.Button("&ZAMKNIJ")) && !IsWindowVisible(u.Button("&NIE")) &&
         !IsWindowVisible(u.Button("&TAK"));
}

// The removal's box with text, which is closed: a plain box, or one with the stop icon.
void ExpectBox(const Program& u, const std::string& text, bool stopIcon = false,
               const std::string& screenshot = "") {
  HWND box = u.WaitBox(kBoxTitle, kRemovalTimeout);
  ASSERT_NE(box, nullptr) << text;
  EXPECT_EQ(Program::BoxText(box), text);
  Sleep(300);  // let it paint
  EXPECT_EQ(Program::BoxShowsIcon(box, IDI_HAND), stopIcon);
  if (!screenshot.empty()) {
    CreateDirectoryA(kScreenshots, nullptr);
    wizardtest::ScreenshotOf({u.Window(), box}, std::string(kScreenshots) + "\\" + screenshot);
  }
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor(10000, [&] { return !IsWindow(box); }));
}

// Waits for the end and closes it by "&ZAMKNIJ", or by Enter, which presses it.
void ExpectEndAndClose(Program& u, bool byEnter = false) {
  ASSERT_TRUE(WaitFor(kRemovalTimeout, [&] { return ShowsEnd(u); }));
  EXPECT_TRUE(u.Boxes(kBoxTitle).empty());
  if (byEnter) {
    HWND focus = u.Focus();
    u.Key(focus ? focus : u.Window(), VK_RETURN);
  } else {
    u.Press(u.Button("&ZAMKNIJ"));
  }
  ExpectExit(u);
}

// Keys of the prefix's registry that a case changes, as they were, for the cases after it.
class KeptKeys {
 public:
  explicit KeptKeys(std::vector<std::string> keys) : keys_(std::move(keys)) {
    for (const std::string& key : keys_) trees_.push_back(ReadTree(HKEY_CLASSES_ROOT, key));
  }
  ~KeptKeys() {
    for (size_t i = 0; i < keys_.size(); ++i) {
      RegDeleteTreeA(HKEY_CLASSES_ROOT, keys_[i].c_str());
      RegDeleteKeyA(HKEY_CLASSES_ROOT, keys_[i].c_str());
      if (!trees_[i].empty())
        WriteTree(HKEY_CLASSES_ROOT, std::wstring(keys_[i].begin(), keys_[i].end()), trees_[i]);
    }
  }
  KeptKeys(const KeptKeys&) = delete;
  KeptKeys& operator=(const KeptKeys&) = delete;

 private:
  std::vector<std::string> keys_;
  std::vector<RegistryTree> trees_;
};

// Every registry type, empty values, names and texts outside the code page, subkeys.
RegistryTree PhpBinding() {
  const std::wstring link = L"\\Registry\\Machine\\Software\\Vorlek";
  return {
      {KeyEntry(L""), {}},
      {ValueEntry(L"", L""), AnsiText("phpfile")},
      {ValueEntry(L"", L"Content Type"), AnsiText("application/x-php")},
      {ValueEntry(L"", L"Rozwijany"), WideText(REG_EXPAND_SZ, L"%SystemRoot%\\notepad.exe")},
      {ValueEntry(L"", L"Dane"), {REG_BINARY, std::string("\0\x01\xfe\xff", 4)}},
      {ValueEntry(L"", L"Liczba"), {REG_DWORD, std::string("\x2a\0\0\0", 4)}},
      {ValueEntry(L"", L"Odwrócona"), {REG_DWORD_BIG_ENDIAN, std::string("\0\0\0\x2a", 4)}},
      {ValueEntry(L"", L"Łącze"),
       {REG_LINK, std::string(reinterpret_cast<const char*>(link.data()), link.size() * 2)}},
      {ValueEntry(L"", L"Wiele"), WideText(REG_MULTI_SZ, std::wstring(L"jeden\0dwa\0", 10))},
      {ValueEntry(L"", L"Zasoby"), {REG_RESOURCE_LIST, std::string("\x01\0\0\0\x05\0\0\0", 8)}},
      {ValueEntry(L"", L"Opis zasobów"), {REG_FULL_RESOURCE_DESCRIPTOR, std::string(12, '\x07')}},
      {ValueEntry(L"", L"Wymagania"), {REG_RESOURCE_REQUIREMENTS_LIST, std::string(6, '\x09')}},
      {ValueEntry(L"", L"Duża"), {REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)}},
      {ValueEntry(L"", L"Typ własny"), {0x12345, "abc"}},
      {ValueEntry(L"", L"Pusta"), {REG_NONE, ""}},
      {ValueEntry(L"", L"Pusty tekst"), {REG_SZ, ""}},
      {ValueEntry(L"", L"Ελληνικά 中文"), WideText(REG_SZ, L"Σελίδα PHP 頁")},
      {KeyEntry(L"OpenWithProgids"), {}},
      {ValueEntry(L"OpenWithProgids", L"phpfile"), {REG_NONE, ""}},
      {ValueEntry(L"OpenWithProgids", L"文書.php"), {REG_NONE, ""}},
      {KeyEntry(L"ShellEx"), {}},
      {KeyEntry(L"ShellEx\\Κλειδί 鍵"), {}},
      {ValueEntry(L"ShellEx\\Κλειδί 鍵", L""), WideText(REG_SZ, L"{0000-Ω}")},
  };
}

RegistryTree Binding(const char* programClass,
                     std::initializer_list<std::pair<const wchar_t*, RegData>> more = {}) {
  RegistryTree tree = {{KeyEntry(L""), {}}, {ValueEntry(L"", L""), AnsiText(programClass)}};
  for (const auto& [name, data] : more) tree[ValueEntry(L"", name)] = data;
  return tree;
}

// The bindings a case seeds before the installation, by extension.
std::map<std::string, RegistryTree> SeededBindings() {
  RegistryTree js = Binding("JSFile", {{L"PerceivedType", AnsiText("text")},
                                       {L"Pusta", {REG_NONE, ""}},
                                       {L"Puste dane", {REG_BINARY, ""}}});
  js[KeyEntry(L"PersistentHandler")] = {};
  js[ValueEntry(L"PersistentHandler", L"")] = AnsiText("{5e941d80-bf96-11cd-b579-08002b30bfeb}");
  RegistryTree htm = Binding("htmlfile", {{L"Content Type", AnsiText("text/html")}});
  htm[KeyEntry(L"OpenWithList\\iexplore.exe")] = {};
  htm[KeyEntry(L"OpenWithList")] = {};
  return {
      {"php", PhpBinding()},
      {"js", js},
      {"css", Binding("CSSfile", {{L"Content Type", AnsiText("text/css")},
                                  {L"Opis", WideText(REG_SZ, L"Arkusz stylów Ελληνικά 中文")}})},
      {"txt", Binding("txtfile", {{L"PerceivedType", AnsiText("text")}})},
      {"htm", htm},
      {"zqt", Binding("ZqtFile", {{L"Zawartość", WideText(REG_SZ, L"Ζ中")}})},
  };
}

struct KeyState {
  RegistryTree extension, backup;
  bool operator==(const KeyState&) const = default;
};

KeyState StateOf(const std::string& extension) {
  return {ReadTree(HKEY_CLASSES_ROOT, "." + extension),
          ReadTree(HKEY_CLASSES_ROOT, "Qzn." + extension)};
}

std::string DefaultText(const std::string& key) {
  std::optional<RegData> v = AnsiValue(HKEY_CLASSES_ROOT, key, "");
  return v && v->type == REG_SZ ? v->bytes : "(" + std::to_string(v ? v->type : ~0u) + ")";
}

// The keys of every extension either program touches, kept for the cases after this one.
std::vector<std::string> TouchedKeys() {
  std::vector<std::string> keys;
  for (const char* e : kRestoredExtensions)
    keys.insert(keys.end(), {std::string(".") + e, std::string("Qzn.") + e});
  keys.insert(keys.end(), {".zqt", "Qzn.zqt"});
  return keys;
}

// Fresh bindings for every extension: the installer's earlier ones forgotten, the seeded
// ones written.
void SeedBindings() {
  for (const char* extension : kBoundExtensions) ForgetBinding(extension);
  for (const auto& [extension, tree] : SeededBindings()) {
    ForgetBinding(extension);
    WriteTree(HKEY_CLASSES_ROOT, L"." + std::wstring(extension.begin(), extension.end()), tree);
  }
}

// Installs into target through the wizard, which ends.
void Install(const TempFolder& scratch, const std::string& target) {
  wizardtest::InstallAndFinish(scratch.Path(), target);
}

// What a whole removal from target leaves, against the bindings before the installation.
void ExpectUndone(const std::string& target, const std::map<std::string, KeyState>& before) {
  // The running program stayed, and with it its folder; nothing else of the product.
  EXPECT_EQ(Contents(target), std::vector<std::string>{"Uninstall.exe"});
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kSettingsKey));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kSettingsParent));
  for (const char* extension : kRestoredExtensions) {
    const KeyState after = StateOf(extension);
    EXPECT_EQ(after.extension, before.at(extension).extension) << "." << extension;
    EXPECT_EQ(after.backup, before.at(extension).backup) << "Qzn." << extension;
  }
  EXPECT_EQ(DefaultText(".zqt"), std::string("VorlekFile", 11));
  EXPECT_EQ(ReadTree(HKEY_CLASSES_ROOT, "Qzn.zqt"), SeededBindings()["zqt"]);
  EXPECT_FALSE(ReadTree(HKEY_CLASSES_ROOT, "VorlekFile").empty());
}

class COM : public ::testing::Environment {
  void SetUp() override { CoInitialize(nullptr); }
  void TearDown() override { CoUninitialize(); }
};
const auto* const com = ::testing::AddGlobalTestEnvironment(new COM);

TEST(Uninstaller, UndoesAnInstallationAndGivesTheBindingsBack) {
  KeptKeys kept(TouchedKeys());
  SeedBindings();
  // A binding not the product's stays, with the backup key beside it.
  WriteTree(HKEY_CLASSES_ROOT, L"Qzn.txt", Binding("Notatnik"));
  std::map<std::string, KeyState> before;
  for (const char* extension : kRestoredExtensions) before[extension] = StateOf(extension);
  RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey.c_str());

  TempFolder scratch;
  const std::string target = scratch / "Vorlekv2.5";
  Install(scratch, target);
  const std::string list = ReadAll(target + "\\uninstall.dat");
  EXPECT_EQ(Payload().size(), 142u);
  EXPECT_EQ(LineCount(list), 149u);
  EXPECT_EQ(list, wizardtest::ExpectedList(target + "\\", Payload()));
  ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, kSettingsKey));  // the installation's settings
  ASSERT_EQ(DefaultText(".sql"), std::string("VorlekFile", 11));

  {
    Program u = UninstallerIn(target);
    ASSERT_TRUE(AsksTheQuestion(u));
    Screenshot(u, "uninstall-1-question.png");
    u.Press(u.Button("&TAK"));
    ASSERT_TRUE(WaitFor(kRemovalTimeout, [&] {
      return u.LabelShows(u.Window(), kLabel2Area, "Usuwanie:", kLabel2Look) || ShowsEnd(u);
    }));
    Screenshot(u, "uninstall-2-removal.png");
    ASSERT_TRUE(WaitFor(kRemovalTimeout, [&] { return ShowsEnd(u); }));
    Screenshot(u, "uninstall-3-end.png");
    ExpectEndAndClose(u, /*byEnter=*/true);
  }

  ExpectUndone(target, before);

  // A second run finds no list.
  Program again = UninstallerIn(target);
  ExpectBox(again, kMissingListText);
  ExpectExit(again);
}

// A stopped removal keeps its list, and a second run, once the registry is mended,
// finishes it.
TEST(Uninstaller, StopsAtARegistryFailureWhileGivingBackAndASecondRunFinishes) {
  KeptKeys kept(TouchedKeys());
  SeedBindings();
  // SQL, the one binding the first run gives back, has one of its own to lose to a second.
  WriteTree(HKEY_CLASSES_ROOT, L".sql",
            Binding("SQLfile", {{L"Content Type", AnsiText("text/x-sql")}}));
  std::map<std::string, KeyState> before;
  for (const char* extension : kRestoredExtensions) before[extension] = StateOf(extension);
  TempFolder scratch;
  const std::string target = scratch / "Vorlekv2.5";
  Install(scratch, target);
  ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, kSettingsKey));
  const std::string list = ReadAll(target + "\\uninstall.dat");
  const KeyState css = StateOf("css");
  // The binding of CSS, second in the removal's order, is no text any more.
  ASSERT_EQ(RegSetKeyValueA(HKEY_CLASSES_ROOT, ".css", "", REG_DWORD, "\x01\0\0\0", 4),
            ERROR_SUCCESS);
  std::map<std::string, KeyState> installed;
  for (const char* extension : kBoundExtensions) installed[extension] = StateOf(extension);

  {
    Program u = UninstallerIn(target);
    ASSERT_TRUE(AsksTheQuestion(u));
    u.Press(u.Button("&TAK"));
    ExpectBox(u, kRegistryErrorText, /*stopIcon=*/true, "uninstall-registry-error.png");

    // The window stays at the removal.
    Sleep(500);
    EXPECT_TRUE(u.Running());
    EXPECT_TRUE(u.LabelShows(u.Window(), kLabel2Area, "Usuwanie:", kLabel2Look));
    EXPECT_FALSE(IsWindowVisible(u.Button("&ZAMKNIJ")));
    EXPECT_FALSE(IsWindowVisible(u.Button("&TAK")));
    EXPECT_FALSE(IsWindowVisible(u.Button("&NIE")));
    // The files are gone; the list stays as it was, for a second run.
    EXPECT_EQ(Contents(target), (std::vector<std::string>{"Uninstall.exe", "uninstall.dat"}));
    EXPECT_EQ(ReadAll(target + "\\uninstall.dat"), list);

    // SQL came first and was given back. The rest waits.
    EXPECT_EQ(StateOf("sql"), before["sql"]);
    for (const char* extension : kBoundExtensions) {
      if (std::string(extension) == "sql") continue;
      EXPECT_EQ(StateOf(extension), installed[extension]) << extension;
    }
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kSettingsKey));

    u.CloseBox();
    ExpectExit(u);
  }

  // The binding mended as the installation left it: the second run gives back what the
  // first could not, leaves SQL as the first gave it back, and deletes the list last.
  ASSERT_EQ(RegSetKeyValueA(HKEY_CLASSES_ROOT, ".css", "", REG_SZ, "VorlekFile", 11),
            ERROR_SUCCESS);
  ASSERT_EQ(StateOf("css"), css);
  Program again = UninstallerIn(target);
  ASSERT_TRUE(AsksTheQuestion(again));
  again.Press(again.Button("&TAK"));
  ExpectEndAndClose(again);
  ExpectUndone(target, before);
}

// A folder with the uninstaller in it, as the installer leaves it.
class Folder : public TempFolder {
 public:
  Folder() {
    if (!CopyFileA(kUninstallExe, (*this / "Uninstall.exe").c_str(), FALSE))
      throw std::runtime_error("no uninstaller");
  }
  // Files and folders ("\" at the end) below it, made with their parents.
  void Make(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
      for (size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1))
        CreateDirectoryA((*this / name.substr(0, at)).c_str(), nullptr);
      if (name.back() != '\\') std::ofstream(*this / name, std::ios::binary) << name;
    }
  }
  void WriteList(const std::string& bytes) const {
    std::ofstream(*this / "uninstall.dat", std::ios::binary) << bytes;
  }
};

TEST(Uninstaller, NieEscAndEnterAtTheStartRemoveNothing) {
  KeptKeys kept({".sql", "Qzn.sql"});
  ForgetBinding("sql");
  WriteTree(HKEY_CLASSES_ROOT, L".sql", Binding("VorlekFile"));
  WriteTree(HKEY_CLASSES_ROOT, L"Qzn.sql", Binding("SQLfile"));
  const KeyState sql = StateOf("sql");
  const std::vector<std::pair<const char*, std::function<void(Program&)>>> ways = {
      {"&NIE", [](Program& u) { u.Press(u.Button("&NIE")); }},
      {"Esc", [](Program& u) { u.Key(u.Focus(), VK_ESCAPE); }},
      {"Enter", [](Program& u) { u.Key(u.Focus(), VK_RETURN); }},
  };
  for (const auto& [name, way] : ways) {
    SCOPED_TRACE(name);
    MakeSettings();
    Folder folder;
    folder.Make({"Czytaj.txt", "Data\\a.dat"});
    const std::string list = std::string(product::kSettingsKeyLine) + "\r\n" + folder.Path() +
                             "\\Data\\a.dat\r\n" + folder.Path() + "\\Data\\\r\n" + folder.Path() +
                             "\\Czytaj.txt\r\n";
    folder.WriteList(list);
    const std::vector<std::string> contents = Contents(folder.Path());

    Program u = UninstallerIn(folder.Path());
    ASSERT_TRUE(AsksTheQuestion(u));
    ASSERT_TRUE(WaitFor(5000, [&] { return u.Focus() == u.Button("&NIE"); }));
    if (std::string(name) == "&NIE") {
      RECT r;
      GetWindowRect(u.Window(), &r);
      EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right - r.left, r.bottom - r.top}),
                (std::vector<LONG>{246, 125, 514, 209}));
      EXPECT_TRUE(GetWindowLongA(u.Window(), GWL_STYLE) & WS_THICKFRAME);
    }
    way(u);
    ExpectExit(u);
    EXPECT_EQ(Contents(folder.Path()), contents);
    EXPECT_EQ(ReadAll(folder / "uninstall.dat"), list);
    EXPECT_EQ(StateOf("sql"), sql);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kSettingsKey));
  }
}

TEST(Uninstaller, AFolderWithoutAListGivesItsMessageAndEnds) {
  Folder folder;
  folder.Make({"Czytaj.txt"});
  Program u = UninstallerIn(folder.Path());
  HWND box = u.WaitBox(kBoxTitle, 10000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Program::BoxText(box), kMissingListText);
  // The start-up test does not come back while its box is open.
  Sleep(500);
  EXPECT_EQ(u.Boxes(kBoxTitle).size(), 1u);
  EXPECT_TRUE(IsWindowVisible(u.Window()));
  CreateDirectoryA(kScreenshots, nullptr);
  wizardtest::ScreenshotOf({u.Window(), box},
                           std::string(kScreenshots) + "\\uninstall-no-list.png");
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  ExpectExit(u);
  EXPECT_TRUE(Exists(folder / "Czytaj.txt"));
}

TEST(Uninstaller, ReadsTheListLineByLine) {
  // In a list, "@" stands for the folder with its "\"; S is the settings key's line.
  const std::string S(product::kSettingsKeyLine);
  const struct Case {
    const char* name;
    std::vector<std::string> make;  // files, and folders ending in "\"
    std::string list;
    std::vector<std::string> left;  // what is left beside Uninstall.exe
    bool message = false;
    bool holdOpen = false;
    bool settingsDeleted = true;
  } cases[] = {
      {"a complete list",
       {"a.txt", "Data\\b.dat"},
       S + "\r\n@Data\\b.dat\r\n@Data\\\r\n@a.txt\r\n",
       {}},
      {"no line end after the last line", {"a.txt", "b.txt"}, S + "\r\n@a.txt\r\n@b.txt", {}},
      {"an empty line", {"a.txt", "b.txt"}, S + "\r\n@a.txt\r\n\r\n@b.txt\r\n", {"b.txt"}, true},
      {"1Ah ends the list", {"a.txt", "b.txt"}, S + "\r\n@a.txt\r\n\x1a@b.txt\r\n", {"b.txt"}},
      {"a lone LF inside a line",
       {"a.txt", "b.txt"},
       S + "\r\n@a.txt\n@b.txt\r\n",
       {"a.txt", "b.txt"}},
      // The system would see a line only up to its first zero byte: such a line names
      // nothing, and the reading goes on.
      {"a zero byte inside a file line",
       {"keep.txt", "b.txt"},
       S + "\r\n@keep.txt" + std::string(1, '\0') + ".old\r\n@b.txt\r\n",
       {"keep.txt"}},
      {"a zero byte inside a folder line",
       {"Data\\", "b.txt"},
       S + "\r\n@Data" + std::string(1, '\0') + "\\\r\n@b.txt\r\n",
       {"Data\\"}},
      {"a block of zeros that cuts a line",
       {"keep.txt", "b.txt"},
       S + "\r\n@keep.txt" + std::string(512, '\0') + "\r\n@b.txt\r\n",
       {"keep.txt"}},
      {"lines relative to the folder",
       {"a.txt", "Data\\b.dat"},
       S + "\r\n.\\Data\\b.dat\r\n.\\Data\\\r\n.\\a.txt\r\n",
       {}},
      {"files already gone", {}, S + "\r\n@a.txt\r\n@Data\\\r\n", {}},
      {"a file the user added",
       {"Data\\Sub\\b.dat", "Data\\Sub\\mój.txt", "Inne\\c.dat"},
       S + "\r\n@Inne\\c.dat\r\n@Inne\\\r\n@Data\\Sub\\b.dat\r\n@Data\\Sub\\\r\n@Data\\\r\n",
       {"Data\\", "Data\\Sub\\", "Data\\Sub\\mój.txt"}},
      {"a settings line without its backslash",
       {"a.txt"},
       S.substr(0, S.size() - 1) + "\r\n@a.txt\r\n",
       {}},
      // Not the product's key as the installer writes it: no key is deleted for it.
      {"a settings line with two backslashes at its end",
       {"a.txt"},
       S + "\\\r\n@a.txt\r\n",
       {},
       false,
       false,
       false},
      {"an empty settings line", {"a.txt"}, "\r\n@a.txt\r\n", {}, false, false, false},
      {"a settings line of one backslash", {"a.txt"}, "\\\r\n@a.txt\r\n", {}, false, false, false},
      {"a list held open",
       {"a.txt"},
       S + "\r\n@a.txt\r\n",
       {"a.txt", "uninstall.dat"},
       true,
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSettings();
    Folder folder;
    folder.Make(c.make);
    std::string list = c.list;
    for (size_t at = list.find('@'); at != std::string::npos; at = list.find('@', at))
      list.replace(at, 1, folder.Path() + "\\");
    folder.WriteList(list);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.holdOpen)
      held = CreateFileA((folder / "uninstall.dat").c_str(), GENERIC_READ, 0, nullptr,
                         OPEN_EXISTING, 0, nullptr);

    Program u = UninstallerIn(folder.Path());
    ASSERT_TRUE(AsksTheQuestion(u));
    u.Press(u.Button("&TAK"));
    if (c.message) ExpectBox(u, kRemovalErrorText);
    ExpectEndAndClose(u);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

    std::vector<std::string> left = c.left;
    left.push_back("Uninstall.exe");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Contents(folder.Path()), left);
    EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, kSettingsKey), !c.settingsDeleted);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kSettingsParent));
  }
  RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey.c_str());
}

// Whatever the list's first line names, only the product's own settings key goes: a damaged
// list must take no key of anyone else's, nor the whole of Software. The files and the
// rest of the removal go on as before, and the removal ends as it always does.
TEST(Uninstaller, DeletesNoSettingsKeyButTheProductsOwn) {
  const std::string S(product::kSettingsKeyLine);
  const std::string key = kSettingsKey;
  // Keys with a value of the test's own: beside the product's key, beside its parent, and
  // one that the prefix holds.
  const std::vector<std::string> others = {kSettingsParent + "\\Inny", "Software\\Vorlek-obok",
                                           "Software\\Microsoft"};
  ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, others.back()));
  struct Forget {
    const std::vector<std::string>& others;
    ~Forget() {
      for (const std::string& other : others) {
        RegDeleteKeyValueA(HKEY_CURRENT_USER, other.c_str(), "Vorlek-test");
        if (other != others.back()) RegDeleteKeyA(HKEY_CURRENT_USER, other.c_str());
      }
      RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey.c_str());
      RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey.c_str());
    }
  } forget{others};
  const struct Case {
    const char* name;
    std::string line;  // with its CR LF; or, with no line end, the whole list
    bool deleted;
  } cases[] = {
      {"the product's key", S + "\r\n", true},
      {"in other letter case", "sOFTWARE\\druvok\\VORLEK2.5\\\r\n", true},
      {"without its backslash", key + "\r\n", true},
      {"its parent", kSettingsParent + "\\\r\n", false},
      {"Software", "Software\\\r\n", false},
      {"a key below it", S + "Programy\\\r\n", false},
      {"empty", "\r\n", false},
      {"a zero byte", std::string(1, '\0') + "\r\n", false},
      {"the key, then a zero byte", key + std::string(1, '\0') + "\\\r\n", false},
      {"a whole list of zeros", std::string(4096, '\0'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSettings();
    const RegistryTree settings = ReadTree(HKEY_CURRENT_USER, key);
    for (const std::string& other : others)
      ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, other.c_str(), "Vorlek-test", REG_SZ, "x", 2),
                ERROR_SUCCESS)
          << other;
    Folder folder;
    folder.Make({"a.txt"});
    const bool lines = c.line.find("\r\n") != std::string::npos;
    folder.WriteList(lines ? c.line + folder.Path() + "\\a.txt\r\n" : c.line);

    Program u = UninstallerIn(folder.Path());
    ASSERT_TRUE(AsksTheQuestion(u));
    u.Press(u.Button("&TAK"));
    ExpectEndAndClose(u);

    EXPECT_EQ(ReadTree(HKEY_CURRENT_USER, key), c.deleted ? RegistryTree{} : settings);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kSettingsParent));
    for (const std::string& other : others)
      EXPECT_EQ(AnsiValue(HKEY_CURRENT_USER, other, "Vorlek-test"),
                (RegData{REG_SZ, std::string("x\0", 2)}))
          << other;
    std::vector<std::string> left = {"Uninstall.exe"};
    if (!lines) left.push_back("a.txt");
    EXPECT_EQ(Contents(folder.Path()), left);
  }
}

}  // namespace
