// Drives a real Instalator.exe from another process, as a person at the screen would: finds
// its windows by caption, presses buttons and keys with posted messages, sets and reads
// control texts with WM_SETTEXT and WM_GETTEXT, reads what its labels paint, and takes
// PNG screenshots.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace wizardtest {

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
  // Waits for the wizard to show; without it the program may still be starting.
  bool waitForWizard = true;
};

class Installer {
 public:
  // Starts exe with currentFolder as its current folder and waits for the wizard.
  Installer(const std::string& exe, const std::string& currentFolder,
            const StartOptions& options = {});
  ~Installer();  // ends the program if it still runs
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  HWND Wizard() const { return wizard_; }
  bool Running() const;
  // Waits for the program to end; false when it still runs after ms.
  bool WaitExit(DWORD ms);
  // The program's exit code; STILL_ACTIVE while it runs.
  DWORD ExitCode() const;
  // The program's visible window with the wizard's caption, or nullptr.
  HWND ShownWizard() const;

  // The wizard's windowed controls, and one of them by class and exact text.
  std::vector<Control> Controls() const;
  HWND Find(const std::string& cls, const std::string& text) const;
  HWND Button(const std::string& caption) const { return Find("Button", caption); }
  HWND FolderEdit() const;
  HWND Memo() const;
  HWND GroupBox(const std::string& caption) const;

  void Press(HWND button) const { PostMessageA(button, BM_CLICK, 0, 0); }
  void Key(HWND target, WORD vk) const;
  void SetText(HWND edit, const std::string& text) const;
  void CloseBox() const { PostMessageA(wizard_, WM_CLOSE, 0, 0); }
  HWND Focus() const;

  // A message box of the program, titled title, once it shows; nullptr after ms.
  HWND WaitBox(const std::string& title, DWORD ms) const;
  // The box's message text.
  static std::string BoxText(HWND box);

  // True when the area of parent's client area shows text drawn as the wizard's labels
  // draw it: the form's face, fontHeight pixels high, over the button face. An area with
  // no width is a label that takes the size of its text.
  bool LabelShows(HWND parent, RECT area, const std::string& text, int fontHeight = 11,
                  bool bold = false) const;

  // Saves the wizard as a PNG, its frame included where a desktop draws one.
  void Screenshot(const std::string& png) const;

 private:
  PROCESS_INFORMATION pi_{};
  HWND wizard_ = nullptr;
};

// Saves the part of the screen that the windows cover as a PNG.
void ScreenshotOf(const std::vector<HWND>& windows, const std::string& png);

}  // namespace wizardtest
