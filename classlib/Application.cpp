/*
 * Keeps the single global application object. It owns the forms made through CreateForm and
 * destroys them newest first, runs the message loop, and turns a pending exception into a stop
 * box. Run and ProcessMessages both pass each message to HandleMessage, and a quit message sets
 * terminated_ in either loop. COM is started only when Initialize asks for a single-threaded
 * apartment, and the destructor ends it only if that start succeeded.
 */
#include "classlib/Application.h"

#include <exception>

#include "classlib/Forms.h"
#include "rtl/Strings.h"

namespace classlib {

TApplication Application;

TApplication::~TApplication() {
  DestroyForms();
  if (comInitialised_) CoUninitialize();
}

void TApplication::DestroyForms() {
  // The main form pointer is cleared first, so MainForm() answers nullptr while the forms are
  // being destroyed.
  mainForm_ = nullptr;
  while (!forms_.empty()) forms_.pop_back();  // the last made goes first
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
  if (!mainForm_) mainForm_ = form.get();
  forms_.push_back(std::move(form));
}

void TApplication::Run() {
  terminated_ = false;
  if (mainForm_) mainForm_->Show();
  MSG msg;
  while (!terminated_) {
    // GetMessageA answers 0 for WM_QUIT and -1 on error, and both end the loop.
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
      terminated_ = true;
      break;
    }
    HandleMessage(msg);
  }
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      break;
    }
    HandleMessage(msg);
  }
}

void TApplication::Terminate() { PostQuitMessage(0); }

bool TApplication::HandleMessage(MSG& msg) {
  if (msg.message == WM_QUIT) return false;
  // A form's dialog handling sees the message first, so Tab, Enter and Esc work before normal
  // translation and dispatch.
  if (TForm* form = TForm::FromHandle(GetAncestor(msg.hwnd, GA_ROOT));
      form && form->HandleDialogMessage(msg))
    return true;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

void TApplication::Initialize(Com com) {
  if (com == Com::kSingleThreaded && !comInitialised_)
    comInitialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

const std::string& TApplication::Title() {
  if (title_.empty()) {
    char path[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = rtl::ExtractFileName(std::string(path, n));
    // Takes the extension's length off the end, so "classlib_test.exe" gives "classlib_test", as
    // the test expects.
    title_ = name.substr(0, name.size() - rtl::ExtractFileExt(name).size());
  }
  return title_;
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
  return ::MessageBoxA(GetActiveWindow(), text.c_str(), caption.c_str(), flags);
}

void TApplication::HandleException() {
  std::string text;
  try {
    // Rethrowing the active exception lets the catch clauses choose the text: what() for standard
    // exceptions, a fixed text for anything else.
    throw;
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = "Unknown exception";
  }
  MessageBox(text, Title(), MB_OK | MB_ICONSTOP);
}

void ShowMessage(const std::string& text) {
  Application.MessageBox(text, Application.Title(), MB_OK);
}

}  // namespace classlib
