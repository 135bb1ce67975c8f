#include "uninstaller/Unit1.h"

#include <shellapi.h>

#include "classlib/Application.h"
#include "classlib/Registry.h"
#include "product/Associations.h"
#include "product/UninstallList.h"
#include "product/WebPage.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"
#include "rtl/SysUtils.h"

namespace uninstaller {

using namespace classlib;

TForm1* Form1 = nullptr;

namespace {

const char* const kMissingListText = "Brak głownego pliku: UNINSTALL.DAT";
const char* const kRemovalErrorText = "Wystąpił błąd podczas usuwania plików.";
const char* const kDoneText = "Vorlek'a usunięto poprawnie.";

// Each line stays this long on the screen: a whole list takes a few seconds.
constexpr DWORD kLinePause = 20;

const std::string kListName(product::kUninstallListName);

// A line naming a folder ends in "\"; the folder goes only when it is empty. A file or
// folder that cannot go stays, without a word.
void RemoveLine(const std::string& line) {
  try {
    if (line.back() == '\\')
      rtl::RemoveFolder(line);
    else
      rtl::EraseFile(line);
  } catch (const rtl::EInOutError&) {
  }
}

// The product's settings key, as the installer names it on the list's first line.
const std::string kSettingsKey = SettingsKeyPath(std::string(product::kSettingsKeyLine));

// True when the list's first line names the product's settings key, letters in any case,
// with or without its trailing "\". The installer writes nothing else there: any other line
// comes from a damaged list, and the key it names may be anyone's, the root's own included.
bool NamesSettingsKey(const std::string& line) {
  return rtl::UpperCase(SettingsKeyPath(line)) == rtl::UpperCase(kSettingsKey);
}

}  // namespace

void Przywroc(const std::string& extension) {
  if (!product::Zarejestrowany(extension)) return;
  const std::string key = product::ExtensionKey(extension);
  TRegistry reg;
  try {
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    reg.DeleteKey(key);
    reg.MoveKey(product::BackupKey(extension), key, true);
    reg.CloseKey();
  } catch (...) {
    throw rtl::Exception(product::kRegistrationErrorText);
  }
}

std::string SettingsKeyPath(std::string line) {
  if (!line.empty() && line.back() == '\\') line.pop_back();
  return line;
}

TForm1::TForm1()
    : TForm({.caption = "Uninstall: Vorlek",
             .left = 246,
             .top = 125,
             .width = 514,
             .height = 209,
             .borderStyle = TBorderStyle::kSizeable}),
      Image1(this, {.left = 8, .top = 8, .width = 81, .height = 169, .picture = "VORLEK"}),
      Label1(this, {.left = 128,
                    .top = 32,
                    .caption = "Czy na pewo chcesz usunąć Vorlek'a?",
                    .font = {.height = 16, .style = fsBold, .color = clNavy}}),
      BitBtn1(this, {.left = 144,
                     .top = 88,
                     .width = 75,
                     .height = 25,
                     .caption = "&NIE",
                     .isCancel = true,
                     .glyph = "CANCEL"}),
      BitBtn2(this, {.left = 344,
                     .top = 88,
                     .width = 75,
                     .height = 25,
                     .caption = "&TAK",
                     .isDefault = true,
                     .glyph = "OK"}),
      BitBtn3(this, {.left = 224,
                     .top = 112,
                     .width = 113,
                     .height = 25,
                     .caption = "&ZAMKNIJ",
                     .visible = false,
                     .isDefault = true,
                     .glyph = "OK"}),
      Label2(this, {.left = 136,
                    .top = 56,
                    .caption = "Usuwanie:",
                    .visible = false,
                    .font = {.style = fsBold}}),
      Label3(this, {.left = 168, .top = 72, .width = 273, .height = 13, .autoSize = false}),
      Timer1(this, {.interval = 10, .enabled = true}),
      Label4(this, {.left = 120,
                    .top = 160,
                    .caption = product::kWebPage,
                    .font = {.style = fsUnderline, .color = clBlue},
                    .cursor = TCursor::kHand}),
      Bevel1(this, {.left = 104, .top = 144, .width = 393, .height = 2}) {
  BitBtn1.OnClick = Handler(this, &TForm1::BitBtn1Click);
  BitBtn2.OnClick = Handler(this, &TForm1::BitBtn2Click);
  BitBtn3.OnClick = Handler(this, &TForm1::BitBtn3Click);
  Timer1.OnTimer = Handler(this, &TForm1::Timer1Timer);
  Label4.OnClick = Handler(this, &TForm1::Label4Click);
  Label4.OnDblClick = Handler(this, &TForm1::Label4Click);
}

void TForm1::Timer1Timer(TComponent*) {
  if (!rtl::FileExists(kListName)) {
    // Off before the box: its own message loop would let the timer fire again.
    Timer1.SetEnabled(false);
    ShowMessage(kMissingListText);
    Close();
  }
  Timer1.SetEnabled(false);
}

void TForm1::BitBtn1Click(TComponent*) { Close(); }

void TForm1::BitBtn3Click(TComponent*) { Close(); }

bool TForm1::RemoveListed(rtl::TextFile& list, std::string& settingsKeyLine) {
  try {
    list.Reset(kListName);
    settingsKeyLine = list.ReadLine();
    while (!list.Eof()) {
      const std::string line = list.ReadLine();
      Label3.SetCaption(line);
      Label3.Repaint();
      Sleep(kLinePause);
      // The installer writes no empty line: the list is not what it wrote.
      if (line.empty()) return false;
      // The system would stop at the zero and take a shorter name, one not listed.
      if (line.find('\0') != std::string::npos) continue;
      RemoveLine(line);
    }
    return true;
  } catch (const rtl::EInOutError&) {
    return false;
  }
}

void TForm1::BitBtn2Click(TComponent*) {
  Label1.Hide();
  BitBtn1.Hide();
  BitBtn2.Hide();
  Label2.Show();
  Application.ProcessMessages();

  rtl::TextFile list;
  std::string settingsKeyLine;
  if (!RemoveListed(list, settingsKeyLine)) ShowMessage(kRemovalErrorText);
  // A list that never opened does not close, and stays.
  bool closed = true;
  try {
    list.Close();
  } catch (const rtl::EInOutError&) {
    closed = false;
  }

  // A failure here leaves the handler with the list still there: a second run gives back
  // what this one could not. What it gave back no longer names the product, and stays.
  for (const char* extension : RestoredExtensions) Przywroc(extension);

  if (NamesSettingsKey(settingsKeyLine)) {
    try {
      TRegistry reg;
      reg.SetRootKey(HKEY_CURRENT_USER);
      reg.DeleteKey(kSettingsKey);
      reg.CloseKey();
    } catch (const rtl::Exception&) {
    }
  }

  // Last, once nothing is left for a second run to finish.
  if (closed) {
    try {
      rtl::EraseFile(kListName);
    } catch (const rtl::EInOutError&) {
    }
  }

  Label1.SetCaption(kDoneText);
  Label1.Show();
  Label2.Hide();
  Label3.Hide();
  BitBtn3.Show();
}

bool TForm1::Zarejestrowany(const std::string& extension) {
  return product::Zarejestrowany(extension);
}

void TForm1::Label4Click(TComponent*) {
  ShellExecuteA(Handle(), "open", product::kWebPage, "", "", SW_SHOWNORMAL);
}

}  // namespace uninstaller
