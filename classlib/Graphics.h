// Colours, fonts and pictures for the controls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "classlib/Scoped.h"

namespace classlib {

// A colour: 0x00BBGGRR, or a system colour (0x80000000 | COLOR_xxx).
using TColor = int32_t;
inline constexpr TColor clSystem = static_cast<TColor>(0x80000000);
inline constexpr TColor clBtnFace = clSystem | COLOR_BTNFACE;
inline constexpr TColor clBtnText = clSystem | COLOR_BTNTEXT;
inline constexpr TColor clWindow = clSystem | COLOR_WINDOW;
inline constexpr TColor clWindowText = clSystem | COLOR_WINDOWTEXT;
inline constexpr TColor clGrayText = clSystem | COLOR_GRAYTEXT;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clWhite = 0xFFFFFF;
// "Take the parent's": a control given this colour or font colour inherits it.
inline constexpr TColor clDefault = 0x20000000;

COLORREF ColorToRGB(TColor color);

enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// What a control changes of the font it inherits: empty, 0, no value and clDefault keep
// the parent's.
struct TFontSpec {
  std::string name{};
  int height = 0;  // character height in pixels
  std::optional<int> style{};
  TColor color = clDefault;
};

class TFont {
 public:
  std::string Name = "MS Sans Serif";
  int Height = 11;
  int Style = 0;
  TColor Color = clWindowText;

  // This font with what spec changes.
  TFont With(const TFontSpec& spec) const;
  // Made on first use; copies and changes make their own.
  HFONT Handle() const;

  TFont() = default;
  TFont(const TFont& o) : Name(o.Name), Height(o.Height), Style(o.Style), Color(o.Color) {}
  TFont& operator=(const TFont& o);

 private:
  mutable ScopedFont handle_;
};

// A decoded picture: 32-bit pixels with premultiplied alpha, drawn blended over what is
// there. Decoded by the system's imaging codecs (GIF, BMP, PNG...).
class TPicture {
 public:
  // Loads resource name of type type from module; false when missing or undecodable.
  bool LoadFromResource(HMODULE module, const char* name, const char* type);
  // Without transparency of its own the picture takes its bottom-left pixel's colour as
  // transparent, as button glyphs are drawn.
  void MakeCornerTransparent();
  bool Empty() const { return !bitmap_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Draws the part of the picture from column srcX, width columns wide, at x, y.
  void Draw(HDC dc, int x, int y, int srcX = 0, int width = -1) const;

 private:
  ScopedBitmap bitmap_;
  uint32_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace classlib
