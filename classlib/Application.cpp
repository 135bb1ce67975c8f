#include "classlib/Application.h"

#include <exception>

#include "rtl/Strings.h"

namespace classlib {

TApplication Application;

TApplication::~TApplication() {
  if (comInitialised_) CoUninitialize();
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
