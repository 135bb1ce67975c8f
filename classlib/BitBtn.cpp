/*
 * An owner-drawn push button with an optional glyph. It registers with its form for as long as it
 * lives, and it makes the form work out again which button leads whenever focus moves. It paints
 * itself on WM_DRAWITEM in this order: a dark frame if Enter would press it, then the system push
 * frame, then the glyph and caption centred together, moved one pixel down and right while pushed.
 */
#include "classlib/Controls.h"
#include "classlib/Forms.h"

namespace classlib {

TBitBtn::TBitBtn(TWinControl* parent, const TControlSpec& spec)
    : TWinControl(parent, spec, {"BUTTON", BS_OWNERDRAW | WS_TABSTOP}),
      default_(spec.isDefault),
      cancel_(spec.isCancel) {
  if (spec.glyph &&
      glyph_.LoadFromResource(GetModuleHandleA(nullptr), spec.glyph, kPictureResourceType))
    glyph_.MakeCornerTransparent();
  if (TForm* form = Form()) form->Register(this);
}

TBitBtn::~TBitBtn() {
  if (TForm* form = Form()) form->Unregister(this);
}

void TBitBtn::SetCaption(const std::string& caption) {
  TWinControl::SetCaption(caption);
  Invalidate();
}

// Pressing the accelerator key clicks at once, and the button always claims the key.
bool TBitBtn::Accelerate() {
  Click();
  return true;
}

LRESULT TBitBtn::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  // A focused button takes Enter, and the frame, from the default button.
  if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS)
    if (TForm* form = Form()) form->DefaultsChanged();
  return TWinControl::WindowProc(msg, wp, lp);
}

void TBitBtn::OnCommand(WORD code) {
  // Clicks only when the button and every one of its parents are visible and enabled.
  if (code == BN_CLICKED && Reachable()) Click();
}

void TBitBtn::OnDrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  bool pushed = item.itemState & ODS_SELECTED;
  bool disabled = item.itemState & ODS_DISABLED;
  bool focused = item.itemState & ODS_FOCUS;
  // The button Enter would press wears a dark frame.
  TForm* form = Form();
  // A focused button leads. Otherwise the form's default button leads, unless another TBitBtn has
  // focus, because that one takes Enter instead.
  bool enterTarget = focused || (form && form->DefaultButton() == this &&
                                 !dynamic_cast<TBitBtn*>(TWinControl::FromHandle(GetFocus())));
  if (enterTarget) {
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&r, -1, -1);
  }
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));

  // Glyph and caption side by side, centred together.
  const int spacing = 4;
  // The glyph holds two images side by side, the normal one and then the disabled one, so each
  // image is half the bitmap's width. The draw call below starts at offset glyphWidth when the
  // button is disabled.
  int glyphWidth = glyph_.Empty() ? 0 : glyph_.Width() / 2;
  SelectInDc font(dc, font_.Handle());
  RECT text{0, 0, 0, 0};
  if (!caption_.empty()) DrawTextA(dc, caption_.c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE);
  int textWidth = text.right - text.left;
  int total = glyphWidth + (glyphWidth && textWidth ? spacing : 0) + textWidth;
  // Example: a button 75 wide starting at 0, with a glyph 16 wide and a caption 40 wide, gives
  // total 16 + 4 + 40 = 60 and x = (0 + 75 - 60) / 2 = 7.
  int x = (r.left + r.right - total) / 2 + (pushed ? 1 : 0);
  int cy = (r.top + r.bottom) / 2 + (pushed ? 1 : 0);
  if (glyphWidth) {
    glyph_.Draw(dc, x, cy - glyph_.Height() / 2, disabled ? glyphWidth : 0, glyphWidth);
    x += glyphWidth + spacing;
  }
  if (textWidth) {
    SetBkMode(dc, TRANSPARENT);
    int h = text.bottom - text.top;
    RECT place{x, cy - h / 2, x + textWidth, cy - h / 2 + h};
    UINT flags = DT_SINGLELINE | DT_LEFT | DT_TOP;
    if (disabled) {
      // Disabled text is drawn twice: a highlight copy one pixel down and right, then the
      // shadow-coloured text in its own place, which gives an etched look.
      OffsetRect(&place, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextA(dc, caption_.c_str(), -1, &place, flags);
      OffsetRect(&place, -1, -1);
      SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    } else {
      SetTextColor(dc, ColorToRGB(font_.Color));
    }
    DrawTextA(dc, caption_.c_str(), -1, &place, flags);
  }
  if (focused) {
    RECT f = r;
    InflateRect(&f, -4, -4);
    DrawFocusRect(dc, &f);
  }
}

}  // namespace classlib
