// The wizard's steps on the real wizard, in this process: the installation stopped while it
// copies the archive and while it unpacks it; the companion search and the initial settings
// over the drives of the test run's prefix (m: fixed, n: network, o: removable, p: CD-ROM,
// with the trees of tests/installer/test-drives.sh) and Wine's own c:, HKEY_CURRENT_USER a
// scratch key for each case.
#include "installer/MGlowny.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "archive/unzip_state.h"
#include "classlib/Registry.h"
#include "classlib/testing/ScratchRegistry.h"
#include "installer/testing/WizardForms.h"
#include "product/UninstallList.h"
#include "rtl/Faults.h"
#include "rtl/UntypedFile.h"
#include "tests/installer/TestDrives.h"
#include "tests/installer/WizardDriver.h"
#include "tests/support/ScratchFolder.h"

using classlib::testing::AnsiValue;
using classlib::testing::PutText;
using classlib::testing::RegData;
using classlib::testing::ScratchRegistry;
using installer::Form1;
using installer::kSettingsTable;
using wizardtest::Dword;
using wizardtest::ExpectFound;
using wizardtest::ExpectTestDrives;
using wizardtest::Text;

namespace {

const char kKey[] = "Software\\Druvok\\Vorlek2.5";

// Handles the messages that come in a while, as the message loop would.
void HandleMessages() {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 300; Sleep(10))
    for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
}

// The folder page, as the installation shows it, painted whole.
void MakeForms() {
  if (Form1) return;
  installer::testing::MakeWizardForms();
  Form1->Show();
  Form1->BitBtn1.Click();
  HandleMessages();
}

// A value of the settings key; REG_NONE and nothing when it is missing.
RegData Value(const std::string& name) {
  return AnsiValue(HKEY_CURRENT_USER, kKey, name).value_or(RegData{});
}
size_t ValueCount() { return wizardtest::ValueCount(HKEY_CURRENT_USER, kKey); }

TEST(Rejestracja, SearchesTheFixedAndNetworkDrivesAndWritesEveryValue) {
  MakeForms();
  ASSERT_NO_FATAL_FAILURE(ExpectTestDrives());
  ScratchRegistry scratch{HKEY_CURRENT_USER};
  // Left by an earlier installation: the value the table does not name stays.
  PutText(HKEY_CURRENT_USER, kKey, "Konf_Inny", "zostaje");
  PutText(HKEY_CURRENT_USER, kKey, "Konf_Czcionka", "Arial");
  PutText(HKEY_CURRENT_USER, kKey, "Konf_Path_PHP", "x:\\stary\\");
  Form1->InstallSettings.Konf_POM_4 = true;  // left to the form
  Form1->Timer1.SetEnabled(true);
  PostMessageA(Form1->Handle(), WM_APP, 0, 0);

  Form1->Rejestracja();

  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, Form1->Handle(), WM_APP, WM_APP, PM_REMOVE))
      << "a message was dispatched during the search";
  Form1->Timer1.SetEnabled(false);
  EXPECT_EQ(Form1->Status.Caption(), "Konfigurowanie...");
  // The last folder of n:'s second walk.
  EXPECT_EQ(Form1->CurrentFile, "n:\\Serwer\\Pliki\\");
  EXPECT_EQ(Form1->Label5.Caption(), "n:\\Serwer\\Pliki\\");

  EXPECT_EQ(ValueCount(), 87u);
  EXPECT_EQ(Value("Konf_Inny"), Text("zostaje"));
  EXPECT_EQ(Value("Konf_Czcionka"), Text("Fixedsys"));
  EXPECT_EQ(Value("Konf_POM_4"), Dword(1));
  EXPECT_EQ(Value("Konf_POM_5"), Dword(0));
  for (const auto& row : kSettingsTable) {
    if (row.source != installer::SettingSource::kFound) continue;
    ExpectFound(row.name, Form1->InstallSettings.*row.text);
    EXPECT_EQ(Value(row.name), Text(Form1->InstallSettings.*row.text)) << row.name;
  }
  Form1->InstallSettings.Konf_POM_4 = false;
}

// Refuses the write of one value, as a system would.
std::string refused;
LONG WINAPI RefusingSetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                             DWORD size) {
  if (refused == name) return ERROR_ACCESS_DENIED;
  return RegSetValueExA(key, name, reserved, type, data, size);
}

TEST(Rejestracja, StopsAtTheValueThatCannotBeWritten) {
  MakeForms();
  for (size_t n : {1u, 58u, 73u, 86u}) {
    const std::string name = kSettingsTable[n - 1].name;
    SCOPED_TRACE(name);
    ScratchRegistry scratch{HKEY_CURRENT_USER};
    // The earlier installation's values of the rows from n on stay.
    PutText(HKEY_CURRENT_USER, kKey, name, "stara");
    if (n < 86) PutText(HKEY_CURRENT_USER, kKey, kSettingsTable[n].name, "stara");
    refused = name;
    classlib::SetValueSeam = RefusingSetValue;
    std::string text;
    try {
      Form1->Rejestracja();
    } catch (const classlib::ERegistryException& e) {
      text = e.what();
    }
    classlib::SetValueSeam = RegSetValueExA;
    EXPECT_EQ(text, "Failed to set data for '" + name + "'");
    EXPECT_EQ(Form1->Status.Caption(), "Konfigurowanie...");

    for (size_t i = 0; i < kSettingsTable.size(); ++i) {
      const auto& row = kSettingsTable[i];
      if (i + 1 < n)
        EXPECT_EQ(Value(row.name).type, row.type == installer::SettingType::kString
                                            ? static_cast<DWORD>(REG_SZ)
                                            : static_cast<DWORD>(REG_DWORD))
            << row.name;
      else if (i + 1 <= n + 1)
        EXPECT_EQ(Value(row.name), Text("stara")) << row.name;
      else
        EXPECT_EQ(Value(row.name).type, static_cast<DWORD>(REG_NONE)) << row.name;
    }
    if (n == 58) {
      HandleMessages();  // as the error box would; the display catches up
      CreateDirectoryA("screenshots", nullptr);
      wizardtest::ScreenshotOf({Form1->Handle()}, "screenshots\\settings-stopped.png");
    }
  }
}

TEST(Rejestracja, PassesOverASettingsKeyThatCannotBeCreated) {
  MakeForms();
  ASSERT_NO_FATAL_FAILURE(ExpectTestDrives());
  ScratchRegistry scratch{HKEY_CURRENT_USER};
  // A volatile key takes no lasting subkey.
  HKEY parent = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Druvok", 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &parent, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(parent);
  Form1->Rejestracja();
  EXPECT_EQ(Form1->Status.Caption(), "Konfigurowanie...");
  EXPECT_EQ(ValueCount(), 0u);
  EXPECT_EQ(Form1->InstallSettings.Konf_Path_APACHE, "m:\\Serwery\\Apache\\");
}

const char kCopying[] = "Kopiowanie plików...";
const char kUnpacking[] = "Dekompresuje pliki...Prosze czekać!";
// What each run finds in its target, left by an earlier installation.
const char kEarlierList[] = "lista wcześniejszej instalacji\r\n";

// The installation that the folder page's "&Dalej" starts, into a folder of a scratch folder
// that is the current one, with a temporary folder of its own, over an earlier
// installation's list. Each run starts afresh.
class Installation {
 public:
  Installation() {
    MakeForms();
    Form1->Edit1.SetText(target_);
    std::filesystem::create_directory(temp_);
    for (const char* name : {"TMP", "TEMP"}) {
      char old[MAX_PATH + 1] = {};
      if (GetEnvironmentVariableA(name, old, sizeof old)) oldTemp_.emplace_back(name, old);
      SetEnvironmentVariableA(name, temp_.c_str());
    }
  }
  ~Installation() {
    Reset();
    for (const auto& [name, value] : oldTemp_) SetEnvironmentVariableA(name.c_str(), value.c_str());
  }
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  // What stopped the run: the exception's text and its I/O result, if it has one.
  struct Stop {
    std::string text;
    std::optional<uint32_t> result;
  };
  Stop Run() {
    Reset();
    std::filesystem::remove_all(target_);
    std::filesystem::create_directory(target_);
    std::ofstream(ListName(), std::ios::binary) << kEarlierList;
    Form1->FileCount = -1;  // the payload step sets it
    Stop stop{"(nothing raised)", std::nullopt};
    try {
      Form1->BitBtn1Click(nullptr);
    } catch (const rtl::EInOutError& e) {
      stop = {e.what(), e.ErrorCode()};
    } catch (const rtl::Exception& e) {
      stop = {e.what(), std::nullopt};
    }
    // An exception out of a member leaves its extraction marked as running; this one is over.
    archive::State.ExtractInProgress = false;
    return stop;
  }

  // The members were recorded, and the unpacking could begin.
  bool MembersRecorded() const { return Form1->FileCount > 0; }
  std::vector<std::string> TempFilesLeft() const {
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(temp_))
      left.push_back(e.path().filename().string());
    return left;
  }
  // The list as the disk holds it while the wizard keeps it open.
  std::string ListOnDisk() const {
    std::ifstream in(ListName(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The list's first seven lines, as the installation writes them.
  static std::string Head() {
    std::string head = std::string(product::kSettingsKeyLine) + "\r\n";
    for (std::string_view suffix : product::kShortcutSuffixes)
      head += Form1->CPU.WinDir() + std::string(suffix) + "\r\n";
    return head;
  }
  // The list a complete installation leaves: the head, then the recorded members, last first.
  static std::string WholeList() {
    std::string list = Head();
    for (int i = Form1->FileCount; i >= 1; --i) list += Form1->FileNames[i] + "\r\n";
    return list;
  }
  // What the target holds beside the list, as the list would name it.
  std::vector<std::string> OnDisk() const {
    std::vector<std::string> found;
    const std::string base = Form1->TargetDir;
    for (const auto& e : std::filesystem::recursive_directory_iterator(target_)) {
      std::string name = std::filesystem::relative(e.path(), target_).string();
      if (name == product::kUninstallListName) continue;
      if (e.is_directory()) name += '\\';
      found.push_back(base + name);
    }
    return found;
  }
  // What the target holds that the list on disk does not name.
  std::vector<std::string> Unlisted() const {
    const std::string list = ListOnDisk();
    std::vector<std::string> unlisted;
    for (const std::string& path : OnDisk())
      if (list.find("\r\n" + path + "\r\n") == std::string::npos) unlisted.push_back(path);
    return unlisted;
  }
  bool NothingUnpacked() const { return OnDisk().empty(); }

 private:
  std::string ListName() const { return target_ + "\\" + std::string(product::kUninstallListName); }
  // What a stopped run left open and running.
  static void Reset() {
    if (Form1->UninstallFile.IsOpen()) Form1->UninstallFile.Close();
    Form1->Timer1.SetEnabled(false);
  }
  testsupport::ScratchFolder scratch_;
  std::string target_ = (scratch_.Path() / "cel").string();
  std::string temp_ = (scratch_.Path() / "temp").string();
  std::vector<std::pair<std::string, std::string>> oldTemp_;
};

// A registry of the test's own, for whatever a run that goes too far would write.
struct ScratchRoots {
  ScratchRegistry registry{HKEY_CURRENT_USER, HKEY_CLASSES_ROOT};
};

}  // namespace

// Each file operation of the installation fails in turn, up to the unpacking. The copy of
// the archive is made first, in the temporary folder: while it fails the earlier
// installation's list stays as it was, and every failure takes the copy with it. Once the
// list is made, its head is on disk for the uninstaller.
TEST(Dekompresja, AFailureBeforeTheUnpackingLeavesNoCopyAndTheEarlierListAsItWas) {
  ScratchRoots roots;
  Installation installation;
  int copySteps = 0;
  bool recorded = false;
  for (int k = 1; k < 40 && !recorded; ++k) {
    SCOPED_TRACE("file operation " + std::to_string(k));
    rtl::faults::RaiseAt(rtl::faults::Site::FileOperation, k);
    const Installation::Stop stop = installation.Run();
    rtl::faults::Disarm();
    EXPECT_EQ(stop.text, rtl::faults::EInjectedFault().what());
    EXPECT_EQ(installation.TempFilesLeft(), std::vector<std::string>{});
    recorded = installation.MembersRecorded();
    if (recorded) break;  // the member lines were being written
    EXPECT_TRUE(installation.NothingUnpacked());
    const std::string list = installation.ListOnDisk();
    if (list == kEarlierList) {
      ++copySteps;
      EXPECT_EQ(Form1->Status.Caption(), kCopying);
    } else if (Form1->Status.Caption() == kUnpacking) {
      EXPECT_EQ(list, Installation::Head());
    } else {
      EXPECT_EQ(Installation::Head().compare(0, list.size(), list), 0) << list;
    }
  }
  EXPECT_TRUE(recorded) << "the unpacking never began";
  EXPECT_GE(copySteps, 3) << "creating, writing and closing the copy";
}

// A fault raised at a member in the middle of the unpacking, by a file operation or by an
// allocation: every member is on the list by then, so nothing on disk is left unlisted, and
// the copy goes too.
TEST(Dekompresja, AFaultWhileUnpackingLeavesEveryMemberListed) {
  ScratchRoots roots;
  Installation installation;
  int firstRecorded = 0;  // the file operation at which the member lines are written
  for (int k = 1; k < 40 && firstRecorded == 0; ++k) {
    rtl::faults::RaiseAt(rtl::faults::Site::FileOperation, k);
    installation.Run();
    rtl::faults::Disarm();
    if (installation.MembersRecorded()) firstRecorded = k;
  }
  ASSERT_NE(firstRecorded, 0);
  const struct Case {
    rtl::faults::Site site;
    int k;
  } cases[] = {
      {rtl::faults::Site::FileOperation, firstRecorded + 30},
      {rtl::faults::Site::FileOperation, firstRecorded + 300},
      {rtl::faults::Site::Allocation, 60},
      {rtl::faults::Site::Allocation, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.site == rtl::faults::Site::Allocation ? "allocation " : "file operation ") +
                 std::to_string(c.k));
    rtl::faults::RaiseAt(c.site, c.k);
    const Installation::Stop stop = installation.Run();
    rtl::faults::Disarm();
    EXPECT_EQ(stop.text, c.site == rtl::faults::Site::Allocation
                             ? rtl::EOutOfMemory().what()
                             : rtl::faults::EInjectedFault().what());
    EXPECT_EQ(Form1->Status.Caption(), kUnpacking);
    EXPECT_EQ(Form1->FileCount, 142);
    EXPECT_EQ(installation.ListOnDisk(), Installation::WholeList());
    const size_t unpacked = installation.OnDisk().size();
    EXPECT_GT(unpacked, 0u);
    EXPECT_LT(unpacked, 142u) << "the fault came after the unpacking";
    EXPECT_EQ(installation.Unlisted(), std::vector<std::string>{});
    EXPECT_EQ(installation.TempFilesLeft(), std::vector<std::string>{});
  }
}

// The disk fills while the archive is copied: the write comes back short. Its ctest test
// runs it under a file size limit of 100 KiB, which cuts a write short as a full disk does.
// Nothing of the earlier installation is touched.
TEST(Dekompresja, ACopyCutShortIsErasedUnderAFileSizeLimit) {
  {  // without a limit below the archive's size the installation would go on for real
    testsupport::ScratchFolder probe;
    const std::string bytes(400 * 1024, 'x');
    rtl::UntypedFile f;
    ASSERT_EQ(f.Rewrite("probe"), 0u);
    uint32_t put = 0;
    const uint32_t written = f.BlockWrite(bytes.data(), static_cast<uint32_t>(bytes.size()), put);
    f.Close();
    ASSERT_EQ(written, rtl::os::kDiskFull) << "no file size limit: run by its ctest test";
    HRSRC archive = FindResourceA(nullptr, MAKEINTRESOURCEA(installer::kArchiveResourceId),
                                  installer::kArchiveResourceType);
    ASSERT_GT(SizeofResource(nullptr, archive), put);
  }
  Installation installation;
  const Installation::Stop stop = installation.Run();
  EXPECT_EQ(stop.text, rtl::InOutErrorText(rtl::os::kDiskFull));
  EXPECT_EQ(stop.result, rtl::os::kDiskFull);
  EXPECT_EQ(Form1->Status.Caption(), kCopying);
  EXPECT_EQ(installation.TempFilesLeft(), std::vector<std::string>{});
  EXPECT_EQ(installation.ListOnDisk(), kEarlierList);
  EXPECT_TRUE(installation.NothingUnpacked());
}
