// The companion search and the initial settings on the real wizard, in this process, over
// the drives of the test run's prefix (m: fixed, n: network, o: removable, p: CD-ROM, with
// the trees of tests/installer/test-drives.sh) and Wine's own c:. HKEY_CURRENT_USER is a
// scratch key for each case.
#include "installer/MGlowny.h"

#include <gtest/gtest.h>

#include "classlib/Registry.h"
#include "classlib/testing/ScratchRegistry.h"
#include "installer/testing/WizardForms.h"
#include "tests/installer/TestDrives.h"
#include "tests/installer/WizardDriver.h"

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

}  // namespace
