/*
 * Builds top-level form windows from a TFormSpec and gives them dialog-like keyboard handling and
 * modal showing. The spec becomes window styles and a hidden control spec before the window is
 * made. Register and Unregister keep the default and cancel buttons that DefaultButton,
 * DM_GETDEFID and Esc use. HandleDialogMessage tries accelerators and then IsDialogMessage, which
 * asks DM_GETDEFID and sends WM_COMMAND with IDCANCEL or a button id; WindowProc turns that into
 * the target control's Click. ShowModal runs its own loop through Application.HandleMessage until
 * ModalResult is set.
 */
#include "classlib/Application.h"
#include "classlib/Forms.h"
#include "classlib/Guard.h"

namespace classlib {
namespace {

DWORD FormStyle(const TFormSpec& spec) {
  DWORD style = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
  if (spec.borderStyle == TBorderStyle::kSizeable)
    style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  return style;
}

DWORD FormExStyle(const TFormSpec& spec) {
  DWORD ex = WS_EX_CONTROLPARENT;
  if (spec.borderStyle == TBorderStyle::kDialog) ex |= WS_EX_DLGMODALFRAME;
  if (spec.stayOnTop) ex |= WS_EX_TOPMOST;
  return ex;
}

TControlSpec WindowSpec(const TFormSpec& spec) {
  int width = spec.width, height = spec.height;
  // Either client dimension being nonzero switches to the client size, so a zero partner gives
  // only the frame in that direction.
  if (spec.clientWidth || spec.clientHeight) {
    RECT r{0, 0, spec.clientWidth, spec.clientHeight};
    AdjustWindowRectEx(&r, FormStyle(spec), FALSE, FormExStyle(spec));
    width = r.right - r.left;
    height = r.bottom - r.top;
  }
  int left = spec.left, top = spec.top;
  if (spec.position == TPosition::kScreenCenter) {
    left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  TControlSpec s;
  s.left = left;
  s.top = top;
  s.width = width;
  s.height = height;
  s.caption = spec.caption;
  // Forms are made hidden; Show or ShowModal brings them up.
  s.visible = false;
  s.color = spec.color;
  s.font = spec.font;
  return s;
}

}  // namespace

TForm::TForm(const TFormSpec& spec)
    : TWinControl(nullptr, WindowSpec(spec),
                  {RegisteredClass("VorlekForm", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW),
                   FormStyle(spec), FormExStyle(spec)}) {}

TForm::~TForm() {
  if (Application.MainForm() == this) Application.SetMainForm(nullptr);
}

TForm* TForm::FromHandle(HWND hwnd) { return dynamic_cast<TForm*>(TWinControl::FromHandle(hwnd)); }

void TForm::SetVisible(bool visible) {
  TControl::SetVisible(visible);
  if (!visible) {
    ShowWindow(hwnd_, SW_HIDE);
    return;
  }
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  // Focus is moved only when it is not already inside the form, so showing again keeps it where it
  // was.
  if (!IsChild(hwnd_, GetFocus())) FocusFirst();
}

void TForm::FocusFirst() {
  if (ActiveControl && ActiveControl->Reachable()) {
    ActiveControl->SetFocus();
    return;
  }
  if (HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE)) ::SetFocus(first);
}

void TForm::Close() {
  if (modal_) {
    // A result already set is kept; a plain close gives mrCancel, which ends the loop in
    // ShowModal.
    if (ModalResult == mrNone) ModalResult = mrCancel;
  } else if (Application.MainForm() == this) {
    Application.Terminate();
  } else {
    Hide();
  }
}

int TForm::ShowModal() {
  // Every other window of the program waits while this one is shown.
  std::vector<HWND> disabled;
  // Only windows visible and enabled now are collected, so a window that was already disabled
  // stays disabled afterwards.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM p) -> BOOL {
        auto* list = reinterpret_cast<std::vector<HWND>*>(p);
        if (IsWindowVisible(h) && IsWindowEnabled(h)) list->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&disabled));
  std::erase(disabled, hwnd_);
  for (HWND h : disabled) EnableWindow(h, FALSE);

  // Reset before showing, so a result left from an earlier showing does not end the loop at once.
  ModalResult = mrNone;
  modal_ = true;
  Show();
  MSG msg;
  while (ModalResult == mrNone) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // GetMessage gives 0 on WM_QUIT, whose wParam is the exit code, and -1 on error.
    if (got <= 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // the program's loop ends on it too
      if (ModalResult == mrNone) ModalResult = mrCancel;
      break;
    }
    Application.HandleMessage(msg);
  }
  modal_ = false;
  // The owner windows come back before this one hides, so the activation returns to them.
  for (HWND h : disabled) EnableWindow(h, TRUE);
  Hide();
  return ModalResult;
}

void TForm::Register(TBitBtn* button) {
  // One button may be both; a later cancel button replaces an earlier one.
  if (button->Default()) defaults_.push_back(button);
  if (button->Cancel()) cancel_ = button;
}

void TForm::Unregister(TBitBtn* button) {
  std::erase(defaults_, button);
  if (cancel_ == button) cancel_ = nullptr;
}

TBitBtn* TForm::DefaultButton() const {
  for (TBitBtn* button : defaults_)
    if (button->Reachable()) return button;
  return nullptr;
}

void TForm::DefaultsChanged() {
  for (TBitBtn* button : defaults_)
    if (button->Handle()) InvalidateRect(button->Handle(), nullptr, FALSE);
}

// Depth-first through windowed children; the first match wins.
TWinControl* TForm::FindById(int id, TWinControl* within) {
  for (TControl* c : within->Controls()) {
    auto* w = dynamic_cast<TWinControl*>(c);
    if (!w) continue;
    if (w->Id() == id) return w;
    if (TWinControl* found = FindById(id, w)) return found;
  }
  return nullptr;
}

bool TForm::Accelerate(char key, TWinControl* within) {
  for (TControl* c : within->Controls()) {
    if (!c->Reachable()) continue;
    // A matching control whose Accelerate does nothing does not stop the search, which goes on
    // into its own children.
    if (c->Accelerator() == key && c->Accelerate()) return true;
    if (auto* w = dynamic_cast<TWinControl*>(c); w && Accelerate(key, w)) return true;
  }
  return false;
}

bool TForm::HandleDialogMessage(MSG& msg) {
  // A disabled form waits behind a modal one and takes no Alt keys; the letter is lowered so Alt+D
  // and Alt+Shift+D match alike.
  if (msg.message == WM_SYSCHAR && IsWindowEnabled(hwnd_)) {
    char key = static_cast<char>(msg.wParam);
    CharLowerBuffA(&key, 1);
    if (Accelerate(key, this)) return true;
  }
  return IsDialogMessageA(hwnd_, &msg) != 0;
}

LRESULT TForm::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE: Close(); return 0;
    case WM_ACTIVATE:
      // The focus is saved on deactivation and restored on the next activation, if that window
      // still exists and is enabled.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (IsChild(hwnd_, focus)) lastFocus_ = focus;
      } else if (lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_)) {
        ::SetFocus(lastFocus_);
      } else {
        FocusFirst();
      }
      return 0;
    case DM_GETDEFID: {
      // Enter presses the focused button, else the default button.
      auto* focused = dynamic_cast<TBitBtn*>(TWinControl::FromHandle(GetFocus()));
      TBitBtn* button = focused ? focused : DefaultButton();
      if (button && button->Reachable()) return MAKELRESULT(button->Id(), DC_HASDEFID);
      return 0;
    }
    case WM_COMMAND:
      if (lp == 0 || !TWinControl::FromHandle(reinterpret_cast<HWND>(lp))) {
        // From the keyboard interface: Esc gives IDCANCEL, Enter the default button's id.
        int id = LOWORD(wp);
        // Esc reaches the cancel button; IDOK, sent when DM_GETDEFID names no button, does
        // nothing; any other id is a control found by search.
        TWinControl* target = id == IDCANCEL ? cancel_ : id == IDOK ? nullptr : FindById(id, this);
        if (target && target->Reachable()) target->Click();
        return 0;
      }
      break;
    default: break;
  }
  return TWinControl::WindowProc(msg, wp, lp);
}

}  // namespace classlib
