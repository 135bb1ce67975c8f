/*
 * A group box: a container window whose etched frame starts half a text line down. Its caption is
 * drawn over the frame on a fill of the box's colour, and the caption is grayed when the box is
 * disabled.
 */
#include "classlib/Controls.h"
#include "classlib/Guard.h"

namespace classlib {

TGroupBox::TGroupBox(TWinControl* parent, const TControlSpec& spec)
    : TWinControl(parent, spec, ContainerClass()) {}

void TGroupBox::PaintFrame(HDC dc) {
  SelectInDc font(dc, font_.Handle());
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  RECT frame{0, tm.tmHeight / 2, Width(), Height()};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (caption_.empty()) return;
  RECT text{8, 0, 0, 0};
  // DT_CALCRECT widens the rect from x 8 to fit the caption, so the fill hides the frame line only
  // under the text.
  DrawTextA(dc, caption_.c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE);
  ScopedBrush back(CreateSolidBrush(ColorToRGB(color_)));
  FillRect(dc, &text, back.Get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(hwnd_) ? ColorToRGB(font_.Color) : GetSysColor(COLOR_GRAYTEXT));
  DrawTextA(dc, caption_.c_str(), -1, &text, DT_SINGLELINE);
}

}  // namespace classlib
