/*
 * Draws a bevel as a two-pixel rule across the control's width: a shadow row on top and a
 * highlight row below it, which gives a sunken line.
 */
#include "classlib/Controls.h"

namespace classlib {

TBevel::TBevel(TWinControl* parent, const TControlSpec& spec) : TGraphicControl(parent, spec) {}

void TBevel::Paint(HDC dc) {
  RECT shadow{Left(), Top(), Left() + Width(), Top() + 1};
  RECT light{Left(), Top() + 1, Left() + Width(), Top() + 2};
  FillRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
  FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
}

}  // namespace classlib
