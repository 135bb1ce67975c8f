// The companion-program search over listings held in memory, in an order each case chooses
// (a drive's root lists no "." and "..", a sub-folder begins with them), and the defaults.
#include "installer/Settings.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using installer::kDesktopPrograms;
using installer::kServerPrograms;
using installer::kSettingsTable;
using installer::SettingSource;
using installer::Stores;
using installer::TInstallSettings;
using rtl::os::FolderEntry;

namespace {

// Only the bits SearchPrograms tests matter: the directory bit makes an entry a candidate for
// entering, the reparse bit added to it makes a link that is never entered, and kFile has neither,
// so it is only compared.
constexpr uint32_t kFolder = rtl::os::kAttrDirectory;
constexpr uint32_t kFile = rtl::os::kAttrArchive;
constexpr uint32_t kLink = rtl::os::kAttrDirectory | rtl::os::kAttrReparsePoint;

// Folder path (with its "\") -> its entries in listing order; a folder not named here cannot
// be listed.
using Tree = std::map<std::string, std::vector<FolderEntry>>;

// Serves listings from a Tree; a folder missing from it gives no entries, as a folder that cannot
// be listed does. It keeps a reference, so the Tree must outlive it; each Case's tree is static.
class MemoryFolders : public installer::Folders {
 public:
  explicit MemoryFolders(const Tree& tree) : tree_(tree) {}
  void List(const std::string& folder,
            const std::function<void(const FolderEntry&)>& each) override {
    auto it = tree_.find(folder);
    if (it == tree_.end()) return;
    for (const FolderEntry& e : it->second) each(e);
  }

 private:
  const Tree& tree_;
};

// A sub-folder's listing: "." and ".." first, then the entries given.
std::vector<FolderEntry> Sub(std::vector<FolderEntry> entries) {
  // "." becomes the first entry, the one SearchPrograms passes over, and ".." holds a dot, so it
  // is compared and never entered; without them a case's first real entry would be skipped
  // instead.
  entries.insert(entries.begin(), {{".", kFolder}, {"..", kFolder}});
  return entries;
}

// A program setting by its value name.
std::string& Setting(TInstallSettings& s, const std::string& name) {
  // Only kFound string rows are searched, so a kInitial path such as Konf_Path_Wlasny1, or a
  // misspelled name, throws and the case fails.
  for (const auto& row : kSettingsTable)
    if (row.text && row.source == SettingSource::kFound && name == row.name) return s.*row.text;
  throw std::invalid_argument("no program setting " + name);
}

// kServer walks kServerPrograms storing folders; kDesktop walks kDesktopPrograms storing folder
// and file name, as the test body pairs them.
enum class Walk { kServer, kDesktop };

struct Case {
  const char* what;
  Walk walk;
  Tree tree;  // walked from "c:\"
  // Program settings as the walk meets them; every other one starts and must stay empty.
  std::map<std::string, std::string> before, after;
  // Every path passed to entered, in call order, folders that cannot be listed included.
  std::vector<std::string> entered;
};

// Built once on first call and kept for the program's life, so the tree references MemoryFolders
// holds stay valid.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"the root's first entry is not seen, one level deeper is found",
       Walk::kServer,
       {{"c:\\", {{"PHP.EXE", kFile}, {"bin", kFolder}, {"APACHE.EXE", kFile}}},
        {"c:\\bin\\", Sub({{"PHP.EXE", kFile}})}},
       {},
       {{"Konf_Path_PHP", "c:\\bin\\"}, {"Konf_Path_APACHE", "c:\\"}},
       {"c:\\bin\\"}},
      {"the first entry of a root folder is passed over even when it is a folder",
       Walk::kServer,
       {{"c:\\", {{"Programy", kFolder}, {"inne", kFolder}}},
        {"c:\\Programy\\", Sub({{"PERL.EXE", kFile}})},
        {"c:\\inne\\", Sub({{"MYSQL.EXE", kFile}})}},
       {},
       {{"Konf_Path_MYSQL", "c:\\inne\\"}},
       {"c:\\inne\\"}},
      {"folders whose names hold a dot are not entered, their names are compared",
       Walk::kServer,
       {{"c:\\", {{"x.txt", kFile}, {"php-4.3", kFolder}, {".ukryty", kFolder}, {"perl", kFolder}}},
        {"c:\\php-4.3\\", Sub({{"PHP.EXE", kFile}})},
        {"c:\\.ukryty\\", Sub({{"APACHE.EXE", kFile}})},
        {"c:\\perl\\", Sub({{"PERL.EXE", kFolder}})}},
       {},
       {{"Konf_Path_PERL", "c:\\perl\\"}},
       {"c:\\perl\\"}},
      {"a folder named like a program counts, and the table's spelling is stored",
       Walk::kDesktop,
       {{"c:\\", {{"pierwszy", kFile}, {"Programy", kFolder}}},
        {"c:\\Programy\\", Sub({{"Notepad.exe", kFolder}, {"calc.exe", kFile}})},
        {"c:\\Programy\\Notepad.exe\\", Sub({{"WINWORD.EXE", kFile}})}},
       {},
       {{"Konf_D_Notatnik", "c:\\Programy\\NOTEPAD.EXE"},
        {"Konf_D_Calc", "c:\\Programy\\CALC.EXE"}},
       {"c:\\Programy\\"}},
      {"names match only whole and with letters a to z in either case",
       Walk::kDesktop,
       {{"c:\\", {{"pierwszy", kFile}, {"Pliki", kFolder}}},
        {"c:\\Pliki\\", Sub({{"NOTEPAD.EXE.bak", kFile},
                             {"xCALC.EXE", kFile},
                             {"PRO.EX", kFile},
                             {"WeBsTyLe.ExE", kFile},
                             {"ga_main.exe", kFile}})}},
       {},
       {{"Konf_D_XaraWeb", "c:\\Pliki\\WEBSTYLE.EXE"}, {"Konf_D_GIF", "c:\\Pliki\\GA_MAIN.EXE"}},
       {"c:\\Pliki\\"}},
      {"the first hit in walk order wins; the walk goes on to the end",
       Walk::kServer,
       {{"c:\\", {{"pierwszy", kFile}, {"a", kFolder}, {"b", kFolder}, {"PHP.EXE", kFile}}},
        {"c:\\a\\", Sub({{"glebiej", kFolder}, {"PHP.EXE", kFile}})},
        {"c:\\a\\glebiej\\", Sub({{"php.exe", kFile}})},
        {"c:\\b\\", Sub({{"PHP.EXE", kFile}, {"koniec", kFolder}})},
        {"c:\\b\\koniec\\", Sub({})}},
       {},
       {{"Konf_Path_PHP", "c:\\a\\glebiej\\"}},
       {"c:\\a\\", "c:\\a\\glebiej\\", "c:\\b\\", "c:\\b\\koniec\\"}},
      {"a setting filled before keeps its value",
       Walk::kServer,
       {{"c:\\", {{"pierwszy", kFile}, {"MYSQL.EXE", kFile}, {"PHP.EXE", kFile}}}},
       {{"Konf_Path_PHP", "d:\\stare\\"}},
       {{"Konf_Path_PHP", "d:\\stare\\"}, {"Konf_Path_MYSQL", "c:\\"}},
       {}},
      {"the server walk fills only the server programs",
       Walk::kServer,
       {{"c:\\", {{"pierwszy", kFile}, {"NOTEPAD.EXE", kFile}, {"PERL.EXE", kFile}}}},
       {},
       {{"Konf_Path_PERL", "c:\\"}},
       {}},
      {"the desktop walk fills only the desktop programs",
       Walk::kDesktop,
       {{"c:\\", {{"pierwszy", kFile}, {"NOTEPAD.EXE", kFile}, {"PERL.EXE", kFile}}}},
       {},
       {{"Konf_D_Notatnik", "c:\\NOTEPAD.EXE"}},
       {}},
      {"a folder link is not entered, also one that leads back up",
       Walk::kServer,
       {{"c:\\", {{"pierwszy", kFile}, {"a", kFolder}}},
        {"c:\\a\\", Sub({{"petla", kLink}, {"obce", kLink}})},
        {"c:\\a\\petla\\", Sub({{"petla", kLink}, {"obce", kLink}})},
        {"c:\\a\\obce\\", Sub({{"APACHE.EXE", kFile}})}},
       {},
       {},
       {"c:\\a\\"}},
      {"a folder that cannot be listed is passed over",
       Walk::kServer,
       {{"c:\\", {{"pierwszy", kFile}, {"zamkniety", kFolder}, {"dalej", kFolder}}},
        {"c:\\dalej\\", Sub({{"PHP.EXE", kFile}})}},
       {},
       {{"Konf_Path_PHP", "c:\\dalej\\"}},
       {"c:\\zamkniety\\", "c:\\dalej\\"}},
  };
  return cases;
}

// Parameterized by index into Cases(); SCOPED_TRACE adds the case's description to any failure.
class Search : public ::testing::TestWithParam<size_t> {};

TEST_P(Search, FindsWhatTheWalkMeets) {
  const Case& c = Cases()[GetParam()];
  SCOPED_TRACE(c.what);
  MemoryFolders folders(c.tree);
  TInstallSettings settings;
  // before is written into default-constructed settings with no SetDefaults call, so every other
  // program setting starts empty as the walk needs.
  for (const auto& [name, value] : c.before) Setting(settings, name) = value;
  std::vector<std::string> entered;
  if (c.walk == Walk::kServer)
    installer::SearchPrograms(folders, "c:\\", kServerPrograms, Stores::kFolder, settings,
                              [&](const std::string& f) { entered.push_back(f); });
  else
    installer::SearchPrograms(folders, "c:\\", kDesktopPrograms, Stores::kFolderAndFileName,
                              settings, [&](const std::string& f) { entered.push_back(f); });
  // Every kFound setting is checked, not only those in after, so a stray fill fails. In the
  // walk-order case only Konf_Path_PHP may be set, to "c:\a\glebiej\": php.exe there is met before
  // c:\a\PHP.EXE, and every later PHP.EXE finds the setting filled.
  for (const auto& row : kSettingsTable) {
    if (row.source != SettingSource::kFound) continue;
    auto it = c.after.find(row.name);
    EXPECT_EQ(settings.*row.text, it == c.after.end() ? "" : it->second) << row.name;
  }
  // Compared in order, which pins the depth-first order of the walk.
  EXPECT_EQ(entered, c.entered);
}

// Range calls Cases() when the suite is registered, so a new case runs with no other change.
INSTANTIATE_TEST_SUITE_P(Cases, Search, ::testing::Range<size_t>(0, Cases().size()));

// Fields of every kind of source are set away from their defaults first: kDefault fields must
// return to the table's values, kFound settings become empty, and kInitial fields keep what they
// held; Konf_POM_5 was never set and stays false from construction.
TEST(Settings, DefaultsLeaveTheInitialFieldsAndEmptyTheProgramSettings) {
  TInstallSettings s;
  // As a form whose fields had been set before.
  s.Konf_SzybkiPodglad = true;
  s.Konf_SzybkiReakcja = 7;
  s.Konf_Slownik = "inny";
  s.Konf_Path_PHP = "c:\\php\\";
  s.Konf_D_XaraWeb = "c:\\WEBSTYLE.EXE";
  s.Konf_Path_Wlasny1 = "c:\\moje\\";
  s.Konf_Path_Wlasny2 = "d:\\moje\\";
  s.Konf_Rejestracja = s.Konf_AutoRozpoznanie = true;
  s.Konf_POM_4 = s.Konf_POM_8 = s.Konf_POM_10 = s.Konf_POM_12 = s.Konf_POM_15 = true;
  s.Konf_KodowanieLoad = "iso-8859-2";
  installer::SetDefaults(s);
  // A kDefault flag is overwritten even when its default is false.
  EXPECT_FALSE(s.Konf_SzybkiPodglad);
  EXPECT_EQ(s.Konf_SzybkiReakcja, 1000);
  EXPECT_EQ(s.Konf_Slownik, "DATA\\DATA-PL.DAT");
  EXPECT_EQ(s.Konf_Path_PHP, "");
  EXPECT_EQ(s.Konf_D_XaraWeb, "");
  EXPECT_EQ(s.Konf_KodowanieLoad, "");
  EXPECT_EQ(s.Konf_Podglad, "%s");
  EXPECT_EQ(s.Konf_Czcionka, "Fixedsys");
  EXPECT_TRUE(s.Konf_POM_14);
  EXPECT_EQ(s.Konf_Path_Wlasny1, "c:\\moje\\");
  EXPECT_EQ(s.Konf_Path_Wlasny2, "d:\\moje\\");
  EXPECT_TRUE(s.Konf_Rejestracja && s.Konf_AutoRozpoznanie);
  EXPECT_TRUE(s.Konf_POM_4 && s.Konf_POM_8 && s.Konf_POM_10 && s.Konf_POM_12 && s.Konf_POM_15);
  EXPECT_FALSE(s.Konf_POM_5);
}

}  // namespace
