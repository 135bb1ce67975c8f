// The thread's message queue, notices and the abort key, through the plain Win32 calls:
// the pump runs here and not through any application object, so a quit message that
// arrives meanwhile is taken like any other and lost.
#include <windows.h>

#include "archive/unzip_host.h"

namespace archive::host {

void DispatchPendingMessages(uintptr_t dialogWindow) {
  HWND dialog = reinterpret_cast<HWND>(dialogWindow);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (dialog && IsDialogMessageA(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void SendProgressNotice(uintptr_t window, int16_t id, uint16_t* word) {
  WPARAM command = static_cast<uint32_t>(static_cast<int32_t>(id));
  SendMessageA(reinterpret_cast<HWND>(window), WM_COMMAND, command,
               reinterpret_cast<LPARAM>(word));
}

bool AbortKeyDown(int16_t key) { return GetAsyncKeyState(key) < 0; }

}  // namespace archive::host
