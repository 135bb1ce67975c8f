// The application object: the program's title, its forms, the message loop, message boxes
// and the default handler of exceptions that leave event handlers.
//
// One per program, the global Application; used on the user-interface thread only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace classlib {

class TForm;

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

  // Creates a form owned by the application; the first one made becomes the main form.
  template <class F>
  void CreateForm(F*& form) {
    auto made = std::make_unique<F>();
    form = made.get();
    AddForm(std::move(made));
  }
  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form) { mainForm_ = form; }

  // Shows the main form and runs the message loop until a quit message arrives.
  void Run();
  // Handles every message waiting in the queue, then returns. A quit message taken here
  // ends Run.
  void ProcessMessages();
  // Posts the quit message.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // MessageBoxA over the active window; answers the button pressed.
  int MessageBox(const std::string& text, const std::string& caption, UINT flags);
  // Shows the exception that is being handled in an error box with a stop icon titled with
  // Title(), then returns. Call it inside a catch block.
  void HandleException();

  // One message through the keyboard interface of its form (Tab, Enter, Esc, accelerators)
  // or to its window; false for a quit message, which it leaves to the caller.
  bool HandleMessage(MSG& msg);

 private:
  void AddForm(std::unique_ptr<TForm> form);
  void DestroyForms();

  std::string title_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool comInitialised_ = false;
};

extern TApplication Application;

// The plain message box: the text, one OK button, the application's title.
void ShowMessage(const std::string& text);

}  // namespace classlib
