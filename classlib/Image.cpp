/*
 * An image control that draws its picture, which is loaded from the program's own resources when
 * the spec names one.
 */
#include "classlib/Controls.h"

namespace classlib {

TImage::TImage(TWinControl* parent, const TControlSpec& spec) : TGraphicControl(parent, spec) {
  if (spec.picture)
    Picture.LoadFromResource(GetModuleHandleA(nullptr), spec.picture, kPictureResourceType);
}

void TImage::Paint(HDC dc) { Picture.Draw(dc, Left(), Top()); }

}  // namespace classlib
