/*
 * A panel: a container window drawn with a raised inner edge, and any caption centred on a single
 * line in the font colour.
 */
#include "classlib/Controls.h"
#include "classlib/Guard.h"

namespace classlib {

TPanel::TPanel(TWinControl* parent, const TControlSpec& spec)
    : TWinControl(parent, spec, ContainerClass()) {}

void TPanel::PaintFrame(HDC dc) {
  RECT r{0, 0, Width(), Height()};
  DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  if (caption_.empty()) return;
  SelectInDc font(dc, font_.Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(font_.Color));
  DrawTextA(dc, caption_.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

}  // namespace classlib
