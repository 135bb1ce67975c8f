/*
 * Watches, on its own thread, for a dialog box of this process with a given title, records what it
 * shows and then dismisses it. The constructor starts the thread, and Watch polls for the box
 * until the timeout. Once found, Watch inspects the box's children a single time, fills seen_ and
 * posts a click. Result and the destructor both join the thread, so seen_ is read only after Watch
 * has finished. A box that never appears leaves seen_ untouched.
 */
#include "classlib/testing/BoxWatcher.h"

#include <vector>

namespace classlib::testing {
namespace {

std::string Text(HWND hwnd) {
  char text[1024] = {};
  // The zero-filled buffer caps text at 1023 characters and gives empty text if the message fails.
  SendMessageA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> all;
  EnumChildWindows(
      parent,
      [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

bool IsClass(HWND h, const char* name) {
  char cls[64] = {};
  GetClassNameA(h, cls, sizeof cls);
  return lstrcmpiA(cls, name) == 0;
}

// A dialog of this process with the title: other programs on the display may show boxes
// with the same title at the same time.
HWND FindOwnBox(const std::string& title) {
  struct Search {
    const std::string* title;
    HWND found = nullptr;
  } search{&title};
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        // #32770 is the class name the system gives dialog boxes.
        if (pid != GetCurrentProcessId() || !IsClass(h, "#32770") || Text(h) != *s->title)
          return TRUE;
        s->found = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

BoxWatcher::BoxWatcher(std::string title, DWORD timeoutMs)
    : title_(std::move(title)), thread_([this, timeoutMs] { Watch(timeoutMs); }) {}

BoxWatcher::~BoxWatcher() {
  if (thread_.joinable()) thread_.join();
}

SeenBox BoxWatcher::Result() {
  if (thread_.joinable()) thread_.join();
  return seen_;
}

void BoxWatcher::Watch(DWORD timeoutMs) {
  DWORD start = GetTickCount();
  HWND box = nullptr;
  // Unsigned subtraction keeps the elapsed time correct across the tick counter's wraparound.
  while (!box && GetTickCount() - start < timeoutMs) {
    box = FindOwnBox(title_);
    if (!box) Sleep(20);
  }
  if (!box) return;
  Sleep(100);  // let the box finish laying itself out
  seen_.found = true;
  seen_.title = Text(box);
  // A system icon loaded without a module is shared, so a box showing the stop icon hands back
  // this same handle.
  HICON hand = LoadIconA(nullptr, IDI_HAND);
  int buttons = 0;
  HWND ok = nullptr;
  for (HWND child : Children(box)) {
    if (IsClass(child, "Static")) {
      if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        HICON shown = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        seen_.stopIcon = seen_.stopIcon || (shown && shown == hand);
      } else if (IsWindowVisible(child) && !Text(child).empty()) {
        seen_.text = Text(child);
      }
    } else if (IsClass(child, "Button") && IsWindowVisible(child)) {
      ++buttons;
      if (GetDlgCtrlID(child) == IDOK) ok = child;
    }
  }
  // True only when the single visible button is OK.
  seen_.okOnly = ok && buttons == 1;
  // Posting instead of sending keeps this thread from waiting on the box's thread; without an OK
  // button, the box is cancelled.
  if (ok)
    PostMessageA(ok, BM_CLICK, 0, 0);
  else
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace classlib::testing
