#include "classlib/Controls.h"

namespace classlib {

TDriveComboBox::TDriveComboBox(TWinControl* parent, const TControlSpec& spec)
    : TWinControl(parent, WindowColored(spec),
                  {"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST}) {
  // The height given is the closed box's; the window also holds the list when it drops.
  MoveWindow(hwnd_, Left(), Top(), Width(), Height() + 200, FALSE);
  DWORD present = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(present & (1u << i))) continue;
    char letter = static_cast<char>('a' + i);
    std::string root = std::string(1, letter) + ":\\";
    std::string text = std::string(1, letter) + ":";
    UINT type = GetDriveTypeA(root.c_str());
    char label[MAX_PATH + 1] = {};
    // Removable drives are not asked for their label: that would wait for a medium.
    if ((type == DRIVE_FIXED || type == DRIVE_REMOTE || type == DRIVE_RAMDISK) &&
        GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr,
                              0) &&
        label[0])
      text += std::string(" [") + label + "]";
    letters_.push_back(letter);
    SendMessageA(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  char current[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof current, current);
  SetDrive(current[0] && current[1] == ':' ? current[0] : SystemDrive());
}

void TDriveComboBox::SetDrive(char letter) {
  char lower = letter;
  CharLowerBuffA(&lower, 1);
  if (letters_.find(lower) == std::string::npos) return;
  if (DirList && !DirList->Directory().empty()) {
    char open = DirList->Directory()[0];
    CharLowerBuffA(&open, 1);
    // The box never shows a drive the tree is not on.
    if (open != lower && !DirList->SetDrive(lower)) lower = open;
  }
  size_t i = letters_.find(lower);
  if (i == std::string::npos) i = letters_.find(drive_);
  if (i == std::string::npos) return;
  drive_ = letters_[i];
  SendMessageA(hwnd_, CB_SETCURSEL, i, 0);
}

void TDriveComboBox::OnCommand(WORD code) {
  if (code != CBN_SELCHANGE) return;
  LRESULT i = SendMessageA(hwnd_, CB_GETCURSEL, 0, 0);
  if (i >= 0 && static_cast<size_t>(i) < letters_.size()) SetDrive(letters_[i]);
}

}  // namespace classlib
