/*
 * Reads window text for controls and gives edits and lists the window colour by default, and makes
 * the single-line edit, whose text lives in its window.
 */
#include "classlib/Controls.h"

namespace classlib {

std::string WindowText(HWND hwnd) {
  int n = GetWindowTextLengthA(hwnd);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  // The reported length may exceed the text actually copied, so the string is cut to the count
  // returned; the extra byte holds the terminator.
  n = GetWindowTextA(hwnd, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

TControlSpec WindowColored(const TControlSpec& spec) {
  TControlSpec s = spec;
  if (s.color == clDefault) s.color = clWindow;
  return s;
}

TEdit::TEdit(TWinControl* parent, const TControlSpec& spec)
    : TWinControl(
          parent, WindowColored(spec),
          {"EDIT", DWORD{WS_TABSTOP | ES_AUTOHSCROLL} | (spec.readOnly ? DWORD{ES_READONLY} : 0),
           WS_EX_CLIENTEDGE}) {}

std::string TEdit::Text() const { return WindowText(hwnd_); }

}  // namespace classlib
