// What the member extraction needs of the host's user interface: the thread's message
// queue, progress notices to a window and the abort key. Windows has them
// (unzip_win32.cpp); elsewhere there is no queue, no window and no key (unzip_posix.cpp).
#pragma once

#include <cstdint>

namespace archive::host {

// Takes every queued message of the thread and dispatches it; one that dialogWindow (when
// not 0) handles as a dialog message goes no further.
void DispatchPendingMessages(uintptr_t dialogWindow);
// Sends WM_COMMAND with wParam id (sign-extended to 32 bits) and lParam the address of
// word; the receiver answers by changing the word before it returns.
void SendProgressNotice(uintptr_t window, int16_t id, uint16_t* word);
// True while the key with this virtual-key code is down.
bool AbortKeyDown(int16_t key);

}  // namespace archive::host
