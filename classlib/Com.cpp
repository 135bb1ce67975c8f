/*
 * Turns COM failure codes into exceptions whose message is the system's text for the code. It also
 * makes COM objects, raising such an exception when creation fails.
 */
#include "classlib/Com.h"

#include <cstdio>
#include <string>

namespace classlib {
namespace {

std::string SystemText(HRESULT code) {
  char* text = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message(text ? text : "", n);
  if (text) LocalFree(text);
  // Trailing line breaks and spaces are trimmed from the system text, so the message sits on one
  // line.
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  // A code the system has no text for still gets a message: for example, 0x1234 becomes "OLE error
  // 00001234".
  if (message.empty()) {
    char fallback[48];
    std::snprintf(fallback, sizeof fallback, "OLE error %08lX", static_cast<unsigned long>(code));
    message = fallback;
  }
  return message;
}

}  // namespace

EOleSysError::EOleSysError(HRESULT code) : Exception(SystemText(code)), code_(code) {}

ComPtr<IUnknown> CreateComObject(const CLSID& clsid) {
  ComPtr<IUnknown> object;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                IID_IUnknown, reinterpret_cast<void**>(object.Put()));
  if (FAILED(hr)) throw EOleSysError(hr);
  return object;
}

}  // namespace classlib
