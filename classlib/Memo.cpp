/*
 * A multi-line edit control. The spec's lines are joined into its text, and its dialog code is
 * trimmed so that Tab moves the focus on instead of being typed into the memo.
 */
#include "classlib/Controls.h"

namespace classlib {

TMemo::TMemo(TWinControl* parent, const TControlSpec& spec)
    : TWinControl(parent, WindowColored(spec),
                  {"EDIT",
                   DWORD{WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN} |
                       (spec.readOnly ? DWORD{ES_READONLY} : 0) |
                       (spec.scrollBars == TScrollStyle::kVertical ? DWORD{WS_VSCROLL} : 0),
                   WS_EX_CLIENTEDGE}) {
  if (!spec.lines.empty()) SetLines(spec.lines);
}

std::string TMemo::Text() const { return WindowText(hwnd_); }

void TMemo::SetLines(const std::vector<std::string>& lines) {
  std::string text;
  // For example, {"a", "b"} becomes "a\r\nb", with no line break at the end.
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  SetCaption(text);
}

LRESULT TMemo::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = TWinControl::WindowProc(msg, wp, lp);
  if (msg == WM_GETDLGCODE) {
    // Tab leaves the memo for the next control instead of being typed into it.
    r &= ~DLGC_WANTTAB;
    auto* m = reinterpret_cast<MSG*>(lp);
    // For a Tab keydown, DLGC_WANTALLKEYS is also cleared, since it would otherwise claim the key.
    if (m && m->message == WM_KEYDOWN && m->wParam == VK_TAB) r &= ~DLGC_WANTALLKEYS;
  }
  return r;
}

}  // namespace classlib
