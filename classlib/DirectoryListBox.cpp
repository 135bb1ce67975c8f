/*
 * Shows the open folder in a list box as a tree: the drive's root, each folder down to the open
 * one, then the open folder's subfolders sorted without regard to case. SetDrive and SetDirectory
 * check the folder, store it without a trailing backslash and call Fill, which rebuilds paths_,
 * levels_ and the list box's strings together, and then raise OnChange. The list is owner-drawn:
 * OnDrawItem takes each entry's indent from levels_ and uses openIndex_ to tell the open chain
 * from the subfolders. A double click opens the highlighted entry's path.
 */
#include <algorithm>

#include "classlib/Controls.h"

namespace classlib {
namespace {

// INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so a missing path must be
// ruled out before the bit is tested.
bool IsFolder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// "C:\a\b" and "C:\a\b\" alike give "C:\a\b"; a root keeps its "\".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

// Gives bare names, not paths, without "." and ".."; a folder that cannot be read gives an empty
// list.
std::vector<std::string> Subfolders(const std::string& folder) {
  std::vector<std::string> names;
  // A root already ends in "\": "C:\" gives "C:\*.*", while "C:\a" gives "C:\a\*.*".
  std::string pattern = folder + (folder.back() == '\\' ? "" : "\\") + "*.*";
  WIN32_FIND_DATAA fd;
  HANDLE find = FindFirstFileA(pattern.c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = fd.cFileName;
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
      names.push_back(name);
  } while (FindNextFileA(find, &fd));
  FindClose(find);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

}  // namespace

TDirectoryListBox::TDirectoryListBox(TWinControl* parent, const TControlSpec& spec)
    : TWinControl(parent, WindowColored(spec),
                  {"LISTBOX",
                   WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                       LBS_NOINTEGRALHEIGHT,
                   WS_EX_CLIENTEDGE}) {
  // With LBS_OWNERDRAWFIXED this one height serves every item.
  SendMessageA(hwnd_, LB_SETITEMHEIGHT, 0, spec.itemHeight);
  char current[MAX_PATH + 1] = {};
  // On failure the buffer stays zeroed, so current[0] is 0 and the system drive is used; a
  // "\\server" folder also fails the ':' test.
  GetCurrentDirectoryA(sizeof current, current);
  // A current folder that no drive letter reaches cannot be shown: the system drive's
  // root stands in.
  if (!(current[0] && current[1] == ':' && SetDirectory(current))) SetDrive(SystemDrive());
}

char SystemDrive() {
  char windows[MAX_PATH + 1] = {};
  // 'C' is used when the Windows folder cannot be read or does not start with a drive letter.
  return GetWindowsDirectoryA(windows, sizeof windows) && windows[1] == ':' ? windows[0] : 'C';
}

bool TDirectoryListBox::SetDirectory(const std::string& folder) {
  if (folder.empty() || !IsFolder(folder)) return false;
  // Fill works only from directory_, so it is set first: "C:\a\b\" is stored as "C:\a\b".
  directory_ = WithoutTrailingSlash(folder);
  Fill();
  // While the constructor runs, OnChange is still empty, so the first fill raises no event.
  if (OnChange) OnChange(this);
  return true;
}

bool TDirectoryListBox::SetDrive(char letter) {
  char drive[] = {letter, ':', 0};
  // If the drive's current folder cannot be resolved or opened, its root is tried; false only when
  // both fail.
  char full[MAX_PATH + 1] = {};
  // The system keeps a current folder for each drive; "X:" names it.
  return (GetFullPathNameA(drive, sizeof full, full, nullptr) && SetDirectory(full)) ||
         SetDirectory(std::string(1, letter) + ":\\");
}

void TDirectoryListBox::Fill() {
  paths_.clear();
  levels_.clear();
  // The root, then each folder on the way down to the open one.
  size_t start = directory_.find('\\');
  // For "C:\a\b": root is "C:\", the loop adds "C:\a" and "C:\a\b", levels are 0, 1, 2 and
  // openIndex_ is 2; subfolders get level 3. For "C:\" the loop adds nothing and openIndex_ is 0.
  std::string root =
      directory_.substr(0, start == std::string::npos ? directory_.size() : start + 1);
  paths_.push_back(root);
  for (size_t pos = root.size(); pos < directory_.size();) {
    size_t next = directory_.find('\\', pos);
    if (next == std::string::npos) next = directory_.size();
    paths_.push_back(directory_.substr(0, next));
    pos = next + 1;
  }
  for (size_t i = 0; i < paths_.size(); ++i) levels_.push_back(static_cast<int>(i));
  openIndex_ = paths_.size() - 1;
  // The root already ends in "\", so no second one is added.
  std::string base = directory_.back() == '\\' ? directory_ : directory_ + "\\";
  for (const std::string& name : Subfolders(directory_)) {
    paths_.push_back(base + name);
    levels_.push_back(static_cast<int>(openIndex_) + 1);
  }

  // Redraw is off while the items are replaced; turning it back on does not repaint, so the window
  // is invalidated afterwards.
  SendMessageA(hwnd_, WM_SETREDRAW, FALSE, 0);
  SendMessageA(hwnd_, LB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < paths_.size(); ++i) {
    // With no LBS_SORT, list index i matches paths_[i] and levels_[i]; the root shows whole, other
    // entries only their last name.
    std::string text = i == 0 ? paths_[0] : paths_[i].substr(paths_[i].rfind('\\') + 1);
    SendMessageA(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // The open folder is the highlighted entry after each fill.
  SendMessageA(hwnd_, LB_SETCURSEL, openIndex_, 0);
  SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void TDirectoryListBox::OpenSelected() {
  // LB_ERR (-1) when nothing is selected, which the check below rejects.
  LRESULT i = SendMessageA(hwnd_, LB_GETCURSEL, 0, 0);
  if (i >= 0 && static_cast<size_t>(i) < paths_.size()) SetDirectory(paths_[i]);
}

void TDirectoryListBox::OnCommand(WORD code) {
  if (code == LBN_DBLCLK) OpenSelected();
}

void TDirectoryListBox::OnDrawItem(const DRAWITEMSTRUCT& item) {
  // itemID is -1 when an empty list draws only its focus.
  if (item.itemID == static_cast<UINT>(-1) || item.itemID >= paths_.size()) return;
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  bool selected = item.itemState & ODS_SELECTED;
  FillRect(dc, &r,
           selected ? GetSysColorBrush(COLOR_HIGHLIGHT)
           : brush_ ? brush_.Get()
                    : GetSysColorBrush(COLOR_WINDOW));
  // 8 pixels per level: an entry at level 2 starts at r.left + 18.
  int x = r.left + 2 + levels_[item.itemID] * 8;
  int y = (r.top + r.bottom) / 2;
  // A folder drawn in lines: open for the way down, closed for what lies in the open one.
  bool open = item.itemID <= openIndex_;
  ScopedBrush yellow(CreateSolidBrush(RGB(255, 220, 90)));
  RECT tab{x, y - 5, x + 5, y - 3};
  RECT body{x, y - 3, x + 13, y + 5};
  FillRect(dc, &tab, yellow.Get());
  FillRect(dc, &body, yellow.Get());
  FrameRect(dc, &body, GetSysColorBrush(COLOR_BTNSHADOW));
  if (open) {
    RECT flap{x + 2, y, x + 13, y + 5};
    FrameRect(dc, &flap, GetSysColorBrush(COLOR_BTNSHADOW));
  }
  char text[MAX_PATH + 1] = {};
  SendMessageA(hwnd_, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text));
  RECT t{x + 17, r.top, r.right, r.bottom};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorToRGB(font_.Color));
  DrawTextA(dc, text, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
}

}  // namespace classlib
