#include "classlib/Controls.h"

namespace classlib {

TLabel::TLabel(TWinControl* parent, const TControlSpec& spec)
    : TGraphicControl(parent, spec),
      transparent_(spec.transparent),
      autoSize_(spec.autoSize),
      showAccelChar_(spec.showAccelChar) {
  AdjustSize();
}

UINT TLabel::DrawFlags() const {
  return DT_LEFT | DT_TOP | DT_SINGLELINE | (showAccelChar_ ? 0 : DT_NOPREFIX);
}

void TLabel::AdjustSize() {
  // A fixed-size label keeps its size; one made without a height gets a line's.
  if (!autoSize_ && Height() > 0) return;
  HDC dc = GetDC(nullptr);
  RECT r{0, 0, 0, 0};
  {
    SelectInDc font(dc, font_.Handle());
    // An empty caption still has the height of a line.
    DrawTextA(dc, caption_.empty() ? " " : caption_.c_str(), -1, &r, DrawFlags() | DT_CALCRECT);
  }
  ReleaseDC(nullptr, dc);
  if (autoSize_)
    SetBounds(Left(), Top(), caption_.empty() ? 0 : r.right - r.left, r.bottom - r.top);
  else
    SetBounds(Left(), Top(), Width(), r.bottom - r.top);
}

void TLabel::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  TControl::SetCaption(caption);
  Invalidate();
  AdjustSize();
}

bool TLabel::Accelerate() {
  if (!FocusControl || !FocusControl->Reachable()) return false;
  FocusControl->SetFocus();
  return true;
}

void TLabel::Paint(HDC dc) {
  RECT r = bounds_;
  if (!transparent_) {
    ScopedBrush back(CreateSolidBrush(ColorToRGB(color_)));
    FillRect(dc, &r, back.Get());
  }
  // Left selected: callers restore the state of the DC they give, or keep it for the next
  // repaint, which then finds the font in place.
  if (GetCurrentObject(dc, OBJ_FONT) != font_.Handle()) SelectObject(dc, font_.Handle());
  SetBkMode(dc, TRANSPARENT);
  if (!enabled_) {
    // Disabled text is embossed: light under, shadow over.
    OffsetRect(&r, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextA(dc, caption_.c_str(), -1, &r, DrawFlags());
    OffsetRect(&r, -1, -1);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  } else {
    SetTextColor(dc, ColorToRGB(font_.Color));
  }
  DrawTextA(dc, caption_.c_str(), -1, &r, DrawFlags());
}

}  // namespace classlib
