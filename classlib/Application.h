// The application object: the program's title, message boxes and the default handler of
// exceptions that leave event handlers.
//
// One per program, the global Application; used on the user-interface thread only.
#pragma once

#include <windows.h>

#include <string>

namespace classlib {

class TApplication {
 public:
  enum class Com { kNone, kSingleThreaded };

  TApplication() = default;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  ~TApplication();

  // With Com::kSingleThreaded COM is initialised on this thread as a single-threaded
  // apartment, for components that make COM objects.
  void Initialize(Com com = Com::kNone);

  // Titles the message and error boxes; without one set, the program file's name less its
  // extension.
  const std::string& Title();
  void SetTitle(std::string title) { title_ = std::move(title); }

  // MessageBoxA over the active window; answers the button pressed.
  int MessageBox(const std::string& text, const std::string& caption, UINT flags);
  // Shows the exception that is being handled in an error box with a stop icon titled with
  // Title(), then returns. Call it inside a catch block.
  void HandleException();

 private:
  std::string title_;
  bool comInitialised_ = false;
};

extern TApplication Application;

// The plain message box: the text, one OK button, the application's title.
void ShowMessage(const std::string& text);

}  // namespace classlib
