// Drives a real program (the installer or the uninstaller) from another process, as a person
// at the screen would: finds its window by caption, presses buttons and keys with posted
// messages, sets and reads control texts with WM_SETTEXT and WM_GETTEXT, reads what its
// labels paint, and takes PNG screenshots.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace wizardtest {

// The main windows of the two programs, by caption.
inline constexpr const char* kWizardCaption = "Instalacja: Vorlek v2.5";
inline constexpr const char* kUninstallerCaption = "Uninstall: Vorlek";

// A window of the driven program and what it says of itself.
struct Control {
  HWND hwnd = nullptr;
  std::string cls;
  std::string text;
  DWORD style = 0;
};

// The text of any window, also of another process's edit control.
std::string TextOf(HWND hwnd);
bool WaitFor(DWORD ms, const auto& condition) {
  for (DWORD start = GetTickCount();; Sleep(20)) {
    if (condition()) return true;
    if (GetTickCount() - start > ms) return false;
  }
}

// How the program is started.
struct StartOptions {
  // "NAME=value" settings that the program's environment has beside this process's own.
  std::vector<std::string> environment{};
  // Waits for the window to show; without it the program may still be starting.
  bool waitForWindow = true;
};

// How a label paints its text.
struct LabelLook {
  int fontHeight = 11;
  bool bold = false;
  COLORREF color = CLR_INVALID;  // the window text's colour
};

class Program {
 public:
  // Starts exe with currentFolder as its current folder and waits for its window with the
  // caption window.
  Program(const std::string& exe, const std::string& currentFolder, std::string window,
          const StartOptions& options = {});
  ~Program();  // ends the program if it still runs
  // Ends the program at once with exit code code, as a user ends one that does not answer:
  // nothing of it runs on, nothing it holds is written out.
  void End(UINT code);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  HWND Window() const { return window_; }
  bool Running() const;
  // Waits for the program to end; false when it still runs after ms.
  bool WaitExit(DWORD ms);
  // The program's exit code; STILL_ACTIVE while it runs.
  DWORD ExitCode() const;
  // The program's visible window with the window's caption, or nullptr.
  HWND ShownWindow() const;

  // The window's windowed controls, and one of them by class and exact text.
  std::vector<Control> Controls() const;
  HWND Find(const std::string& cls, const std::string& text) const;
  HWND Button(const std::string& caption) const { return Find("Button", caption); }
  HWND FolderEdit() const;
  HWND Memo() const;
  HWND GroupBox(const std::string& caption) const;

  void Press(HWND button) const { PostMessageA(button, BM_CLICK, 0, 0); }
  void Key(HWND target, WORD vk) const;
  void SetText(HWND edit, const std::string& text) const;
  void CloseBox() const { PostMessageA(window_, WM_CLOSE, 0, 0); }
  HWND Focus() const;

  // A message box of the program, titled title, once it shows; nullptr after ms.
  HWND WaitBox(const std::string& title, DWORD ms) const;
  // The program's message boxes titled title that show now.
  std::vector<HWND> Boxes(const std::string& title) const;
  // The box's message text.
  static std::string BoxText(HWND box);
  // True when the box shows the system's icon (IDI_HAND...), false when it shows another
  // or none.
  static bool BoxShowsIcon(HWND box, LPCSTR icon);

  // True when the area of parent's client area shows text drawn as the programs' labels
  // draw it: the form's face, as look says, over the button face. An area with no width is
  // a label that takes the size of its text.
  bool LabelShows(HWND parent, RECT area, const std::string& text,
                  const LabelLook& look = {}) const;

  // Saves the window as a PNG, its frame included where a desktop draws one.
  void Screenshot(const std::string& png) const;

 private:
  PROCESS_INFORMATION pi_{};
  std::string caption_;
  HWND window_ = nullptr;
};

// Saves the part of the screen that the windows cover as a PNG.
void ScreenshotOf(const std::vector<HWND>& windows, const std::string& png);

}  // namespace wizardtest
