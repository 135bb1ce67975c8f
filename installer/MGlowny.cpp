#include "installer/MGlowny.h"

#include <shellapi.h>

#include <string_view>

#include "archive/UnzipAll.h"
#include "classlib/Registry.h"
#include "installer/Binding.h"
#include "installer/Unit2.h"
#include "product/Associations.h"
#include "product/UninstallList.h"
#include "product/WebPage.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"
#include "rtl/SysUtils.h"
#include "rtl/UntypedFile.h"

namespace installer {

using namespace classlib;

TForm1* Form1 = nullptr;

namespace {

constexpr TFontSpec kTitleFont{.height = 32, .style = fsBold | fsItalic};

std::vector<std::string> InformationText() {
  return {
      "Vorlek v2.5",
      "===========",
      "",
      "Vorlek to edytor stron HTML z obsługą PHP, JavaScript, CSS i MySQL: podświetla "
      "składnię, podpowiada znaczniki, funkcje i właściwości, ma gotowe szablony stron i "
      "wbudowany podgląd. W całości powstała w nim między innymi strona www.example.org.",
      "",
      "Program jest darmowy: wolno go dowolnie kopiować i przekazywać dalej, nie wolno "
      "jednak pobierać za niego żadnych opłat.",
      "",
      std::string("Nowe wersje programu ukazują się na stronie ") + product::kWebPage,
      "",
      "Kontakt z autorem: vorlek@example.com",
  };
}

// The form's stored values for its components, handed over as the form reader would.
TLink::Stored StoredLink() {
  return {.FileName = "Vorlek.exe",
          .LinkName = "Vorlek",
          ._Desktop = true,
          ._Programs = false,
          ._MenuStart = true,
          ._SendTo = true,
          ._StartUp = false,
          ._Favorites = false};
}

TCPUSpeed::Stored StoredCPU() {
  return {.Name = "CPU",
          .Tag = 0,
          .CPUSpeed = 233.0,
          .NetworkOwner = "",
          .NetworkUser = "",
          .CPU = "Intel Pentium",
          .SysVersion = "Windows 95",
          .WinVersion = "4.0",
          .WinBuild = "950",
          .MemorySize = "65 536 KB",
          .MemoryFree = "1 024 KB",
          .ResourcesFree = "2 093 056 KB",
          .ResourcesSize = "2 097 024 KB",
          .Drive = 'C',
          .DriveSize = "2096450 KB",
          .DriveFree = "1004528 KB",
          .SysDir = "C:\\WINDOWS\\SYSTEM\\",
          .WinDir = "C:\\WINDOWS\\",
          .AppDir = "C:\\INSTALATOR\\",
          .CurrentDir = "C:\\INSTALATOR\\"};
}

const char* const kMissingArchiveText =
    "Instalator jest uszkodzony: brak w nim archiwum z plikami programu.";
const char* const kDamagedDirectoryText =
    "Instalator jest uszkodzony: nie da się odczytać spisu plików programu w jego archiwum.";
const char* const kNoMemberText =
    "Instalator jest uszkodzony: jego archiwum nie zawiera żadnego pliku programu.";
const char* const kInvalidFolderText = "Nieprawidłowa nazwa katalogu: ";

// An archive with nothing whole to install: nothing is to be bound, linked or configured
// for a program that is not there.
void StopAtNothingToInstall(bool directoryRead, size_t members) {
  if (!directoryRead) throw rtl::Exception(kDamagedDirectoryText);
  if (members == 0) throw rtl::Exception(kNoMemberText);
}

// Members that did not unpack: how many, of how many, and the first of them.
std::string NotAllUnpackedText(const archive::ExtractArchiveResult& result) {
  return "Nie udało się rozpakować wszystkich plików programu (" + std::to_string(result.Failed) +
         " z " + std::to_string(result.Members) + "). Pierwszy z nich: " + result.FirstFailed;
}

// The folder text as a full path ending in "\", the current folder for an empty text: the
// list's lines and the binding's commands are read from other folders than this one.
std::string FullFolderPath(const std::string& text) {
  const std::string name = text.empty() ? "." : text;
  std::string full(MAX_PATH, '\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameA(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) throw rtl::Exception(kInvalidFolderText + text);
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.assign(n, '\0');  // n counts the terminating zero then
  }
  if (full.back() != '\\') full += '\\';
  return full;
}

// The program's own archive resource.
std::string_view ArchiveResource() {
  char self[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  HMODULE module = GetModuleHandleA(rtl::ExtractFileName(self).c_str());
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(kArchiveResourceId), kArchiveResourceType);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* archive = loaded ? LockResource(loaded) : nullptr;
  if (!archive) throw rtl::Exception(kMissingArchiveText);
  return {static_cast<const char*>(archive), SizeofResource(module, found)};
}

// A new file of the temporary folder, under a name no other run has: the system makes it
// empty.
std::string NewTemporaryFile() {
  char folder[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathA(sizeof folder, folder);
  if (n == 0 || n > MAX_PATH)
    throw rtl::EInOutError(n == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW);
  char name[MAX_PATH + 1] = {};
  if (GetTempFileNameA(folder, kTempArchivePrefix, 0, name) == 0)
    throw rtl::EInOutError(GetLastError());
  return name;
}

// Writes archive to the file name; a copy that could not be written whole is closed as the
// failure goes on.
void WriteTempArchive(const std::string& name, std::string_view archive) {
  rtl::UntypedFile temp;
  try {
    if (uint32_t r = temp.Rewrite(name.c_str())) throw rtl::EInOutError(r);
    uint32_t put = 0;
    const uint32_t written =
        temp.BlockWrite(archive.data(), static_cast<uint32_t>(archive.size()), put);
    const uint32_t closed = temp.Close();
    if (written) throw rtl::EInOutError(written);
    if (closed) throw rtl::EInOutError(closed);
  } catch (...) {
    try {
      if (temp.IsOpen()) temp.Close();
    } catch (...) {
      // The failure that brought us here is the one to report.
    }
    throw;
  }
}

}  // namespace

TForm1::TForm1()
    : TForm({.caption = "Instalacja: Vorlek v2.5",
             .clientWidth = 487,
             .clientHeight = 186,
             .position = TPosition::kScreenCenter,
             .borderStyle = TBorderStyle::kDialog}),
      Image1(this, {.left = 8, .top = 8, .width = 81, .height = 169, .picture = "VORLEK"}),
      Memo1(this, {.left = 96,
                   .top = 40,
                   .width = 385,
                   .height = 105,
                   .color = clBtnFace,
                   .readOnly = true,
                   .scrollBars = TScrollStyle::kVertical,
                   .lines = InformationText()}),
      Label1(this,
             {.left = 256,
              .top = 0,
              .caption = "Vorlek v2.5",
              .font = {.height = kTitleFont.height, .style = kTitleFont.style, .color = 15630978},
              .transparent = true}),
      BitBtn1(this, {.left = 406,
                     .top = 154,
                     .width = 75,
                     .height = 25,
                     .caption = "&Dalej",
                     .isDefault = true,
                     .glyph = "NEXT"}),
      BitBtn2(this, {.left = 323,
                     .top = 154,
                     .width = 75,
                     .height = 25,
                     .caption = "&Anuluj",
                     .isCancel = true,
                     .glyph = "CANCEL"}),
      GroupBox1(this, {.left = 96,
                       .top = 40,
                       .width = 385,
                       .height = 97,
                       .caption = " Instalacja: ",
                       .visible = false}),
      Label2(&GroupBox1, {.left = 12, .top = 24, .caption = "&Katalog:"}),
      Edit1(&GroupBox1,
            {.left = 60, .top = 20, .width = 280, .height = 21, .caption = "C:\\Vorlekv2.5"}),
      BitBtn3(&GroupBox1, {.left = 346, .top = 20, .width = 25, .height = 21, .glyph = "FOLDER"}),
      GroupBox2(this, {.left = 96,
                       .top = 40,
                       .width = 385,
                       .height = 105,
                       .caption = " Zakończenie: ",
                       .visible = false}),
      Label3(&GroupBox2, {.left = 16,
                          .top = 44,
                          .caption = "Instalacja zakończyła się sukcesem!",
                          .font = {.height = 13, .style = fsBold}}),
      Label4(this, {.left = 96,
                    .top = 160,
                    .caption = product::kWebPage,
                    .font = {.style = fsUnderline, .color = clBlue},
                    .cursor = TCursor::kHand}),
      Link(this),
      Status(&GroupBox1, {.left = 12, .top = 52, .width = 337, .height = 13, .autoSize = false}),
      CPU(this),
      Label5(&GroupBox1, {.left = 12, .top = 72, .width = 294, .height = 13, .autoSize = false}),
      Timer1(this, {.interval = 5, .enabled = false}),
      Label6(this,
             {.left = 259,
              .top = 1,
              .caption = "Vorlek v2.5",
              .font = {.height = kTitleFont.height, .style = kTitleFont.style, .color = clNavy},
              .transparent = true}),
      FileNames(MaxInstallFiles + 1) {
  Link.Load(StoredLink());
  CPU.Load(StoredCPU());
  Label2.FocusControl = &Edit1;
  BitBtn1.OnClick = Handler(this, &TForm1::BitBtn1Click);
  BitBtn2.OnClick = Handler(this, &TForm1::BitBtn2Click);
  BitBtn3.OnClick = Handler(this, &TForm1::BitBtn3Click);
  Label4.OnClick = Handler(this, &TForm1::Label4Click);
  Timer1.OnTimer = Handler(this, &TForm1::Timer1Timer);
}

void TForm1::BitBtn1Click(TComponent*) {
  if (GroupBox2.Visible()) {
    Close();
  } else if (Memo1.Visible()) {
    Memo1.Hide();
    GroupBox1.Show();
    Edit1.SetFocus();
  } else {
    Install();
  }
}

void TForm1::Install() {
  Status.SetCaption("Kopiowanie plików...");
  Status.Repaint();
  for (TControl* c : std::initializer_list<TControl*>{&Edit1, &Label2, &BitBtn1, &BitBtn2, &BitBtn3,
                                                      &GroupBox1}) {
    c->SetEnabled(false);
    c->Repaint();
  }

  TargetDir = FullFolderPath(Edit1.Text());
  // Before anything of an earlier installation is touched: a copy that cannot be made (a
  // full disk), or a damaged one, leaves its list as it was.
  CopyArchive();
  try {
    CheckArchive();
    try {
      rtl::MakeFolder(TargetDir);
    } catch (const rtl::EInOutError&) {
      // Mostly "already exists"; a missing parent shows when the list cannot be created.
    }

    UninstallFile.Rewrite(TargetDir + std::string(product::kUninstallListName));
    UninstallFile.WriteLine(product::kSettingsKeyLine);
    for (std::string_view suffix : product::kShortcutSuffixes)
      UninstallFile.WriteLine(CPU.WinDir() + std::string(suffix));
    // On disk before anything is unpacked: a program ended from now on leaves a list the
    // uninstaller can read.
    UninstallFile.Flush();

    Status.SetCaption("Dekompresuje pliki...Prosze czekać!");
    Status.Repaint();
    Dekompresja();
  } catch (...) {
    EraseTempArchive();
    throw;
  }

  Rejestracja();

  Status.SetCaption("Tworzenie skrótów...");
  Status.Repaint();

  for (const char* extension : AssociatedExtensions) Skojarz(extension);

  Link.FileName = TargetDir + Link.FileName;
  Link.CreateLinks();

  UninstallFile.Close();

  BitBtn1.SetEnabled(true);
  BitBtn1.SetCaption("Zakończ");
  BitBtn1.Repaint();
  BitBtn2.SetEnabled(false);
  BitBtn2.Repaint();
  GroupBox1.Hide();
  GroupBox2.Show();
  MessageBeep(0);
}

void TForm1::CopyArchive() {
  const std::string_view archive = ArchiveResource();
  TempArchiveFile = NewTemporaryFile();
  try {
    WriteTempArchive(TempArchiveFile, archive);
  } catch (...) {
    // Nothing would unpack from it, and nothing else removes it.
    EraseTempArchive();
    throw;
  }
}

void TForm1::CheckArchive() {
  const archive::ArchiveDirectory directory = archive::ReadArchiveDirectory(TempArchiveFile);
  StopAtNothingToInstall(directory.ReadWhole, directory.Members.size());
}

void TForm1::EraseTempArchive() {
  if (TempArchiveFile.empty()) return;
  try {
    rtl::EraseFile(TempArchiveFile);
  } catch (const rtl::EInOutError&) {
    // A leftover temporary copy harms nothing.
  }
  TempArchiveFile.clear();
}

void TForm1::Dekompresja() {
  FileCount = 0;
  CurrentFile.clear();
  Timer1.SetEnabled(true);
  // Every member gets its line before any reaches the disk, so whatever stops the unpacking
  // (a full disk, the program ended, an exception) leaves every unpacked file listed; the
  // search that follows answers no message for as long as the drives take, and users end
  // the program then too.
  const archive::ExtractArchiveResult unpacked = archive::ExtractArchive(
      TempArchiveFile, TargetDir, FileNames, FileCount, CurrentFile, [this] {
        for (int32_t i = FileCount; i >= 1; --i) UninstallFile.WriteLine(FileNames[i]);
        UninstallFile.Flush();
      });
  EraseTempArchive();

  StopAtNothingToInstall(unpacked.DirectoryRead, static_cast<size_t>(unpacked.Members));
  // The uninstaller can still remove what did unpack; an incomplete program is no success.
  if (unpacked.Failed != 0) throw rtl::Exception(NotAllUnpackedText(unpacked));
}

void TForm1::Rejestracja() {
  SetDefaults(InstallSettings);
  Status.SetCaption("Wyszukiwanie składników...");
  Status.Repaint();
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::string root{letter, ':', '\\'};
    const uint32_t type = rtl::os::DriveType(root.c_str());
    if (type != rtl::os::kDriveFixed && type != rtl::os::kDriveRemote) continue;
    SzukajPRG(root);
    SzukajDOD(root);
  }

  Status.SetCaption("Konfigurowanie...");
  Status.Repaint();
  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  registry.Access = KEY_ALL_ACCESS;
  if (!registry.OpenKey(std::string(product::kSettingsKeyLine), true)) return;
  for (const SettingRow& row : kSettingsTable) {
    switch (row.type) {
      case SettingType::kBoolean:
        registry.WriteBool(row.name, NumberOf(row, InstallSettings) != 0);
        break;
      case SettingType::kInteger:
        registry.WriteInteger(row.name, NumberOf(row, InstallSettings));
        break;
      case SettingType::kString:
        registry.WriteString(row.name, TextOf(row, InstallSettings));
        break;
    }
  }
}

void TForm1::SzukajPRG(const std::string& Folder) {
  SystemFolders folders;
  SearchPrograms(folders, Folder, kServerPrograms, Stores::kFolder, InstallSettings,
                 [this](const std::string& folder) { FolderEntered(folder); });
}

void TForm1::SzukajDOD(const std::string& Folder) {
  SystemFolders folders;
  SearchPrograms(folders, Folder, kDesktopPrograms, Stores::kFolderAndFileName, InstallSettings,
                 [this](const std::string& folder) { FolderEntered(folder); });
}

void TForm1::FolderEntered(const std::string& folder) {
  CurrentFile = folder;
  Label5.SetCaption(CurrentFile);
  Label5.Repaint();
}

bool TForm1::Zarejestrowany(const std::string& extension) {
  return product::Zarejestrowany(extension);
}

void TForm1::Skojarz(const std::string& extension) { installer::Skojarz(extension, TargetDir); }

void TForm1::BitBtn2Click(TComponent*) { Close(); }

void TForm1::BitBtn3Click(TComponent*) { Form2->ShowModal(); }

void TForm1::Label4Click(TComponent*) {
  ShellExecuteA(Handle(), "open", product::kWebPage, "", "", SW_SHOWNORMAL);
}

void TForm1::Timer1Timer(TComponent*) {
  Label5.SetCaption(CurrentFile);
  Label5.Repaint();
}

}  // namespace installer
