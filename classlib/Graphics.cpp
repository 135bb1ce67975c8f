/*
 * Turns colours into RGB values, creates GDI fonts when first needed, and loads pictures. A
 * picture resource is decoded by WIC into a top-down 32-bit premultiplied DIB section, and pixels_
 * points into that section's memory. MakeCornerTransparent edits that memory in place, and Draw
 * selects the bitmap into a memory DC and alpha-blends it onto the target. A load that fails
 * leaves any earlier picture as it was, because the members are set only at the very end.
 */
#include "classlib/Graphics.h"

#include <wincodec.h>

namespace classlib {

// For a system colour the low byte is the COLOR_ index, so clBtnFace goes to
// GetSysColor(COLOR_BTNFACE). Otherwise the top byte is dropped, so clDefault (0x20000000) gives
// 0.
COLORREF ColorToRGB(TColor color) {
  if (color & clSystem) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color) & 0xFFFFFF;
}

TFont TFont::With(const TFontSpec& spec) const {
  // The copy constructor does not copy the handle, so f creates a font of its own.
  TFont f(*this);
  if (!spec.name.empty()) f.Name = spec.name;
  if (spec.height) f.Height = spec.height;
  if (spec.style) f.Style = *spec.style;
  if (spec.color != clDefault) f.Color = spec.color;
  return f;
}

TFont& TFont::operator=(const TFont& o) {
  if (this != &o) {
    Name = o.Name;
    Height = o.Height;
    Style = o.Style;
    Color = o.Color;
    // Dropping the handle makes the next Handle() create a font with the new attributes. A
    // self-assignment keeps the handle it has.
    handle_.Reset();
  }
  return *this;
}

HFONT TFont::Handle() const {
  if (!handle_) {
    LOGFONTA lf{};
    // A negative lfHeight asks for the character height rather than the cell height, so Height 11
    // becomes -11.
    lf.lfHeight = -Height;
    lf.lfWeight = (Style & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (Style & fsItalic) ? 1 : 0;
    lf.lfUnderline = (Style & fsUnderline) ? 1 : 0;
    lf.lfStrikeOut = (Style & fsStrikeOut) ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    lstrcpynA(lf.lfFaceName, Name.c_str(), LF_FACESIZE);
    // If creation fails, handle_ stays empty and the next call tries again.
    handle_.Reset(CreateFontIndirectA(&lf));
  }
  return handle_.Get();
}

bool TPicture::LoadFromResource(HMODULE module, const char* name, const char* type) {
  HRSRC found = FindResourceA(module, name, type);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  DWORD size = found ? SizeofResource(module, found) : 0;
  // A missing resource or one with no data fails here, before COM is touched.
  if (!bytes || !size) return false;

  // The codecs are COM objects: this thread may not have COM yet (a program that never
  // asked for it), so take it for the decoding if need be.
  ComInit com;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICBitmapSource> converted;
  UINT w = 0, h = 0;
  // The chain stops at the first failure. Only frame 0 is decoded, and it is converted to
  // premultiplied BGRA, the format AlphaBlend with AC_SRC_ALPHA expects. A zero width or height
  // also fails.
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Put()))) ||
      FAILED(factory->CreateStream(stream.Put())) ||
      FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), size)) ||
      FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.Put())) ||
      FAILED(decoder->GetFrame(0, frame.Put())) ||
      FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame.Get(), converted.Put())) ||
      FAILED(converted->GetSize(&w, &h)) || !w || !h)
    return false;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(w);
  info.bmiHeader.biHeight = -static_cast<LONG>(h);  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  ScopedBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  // Rows are w*4 bytes, so a 16 by 16 picture gives a stride of 64 and 1024 bytes in all.
  if (!bitmap || FAILED(converted->CopyPixels(nullptr, w * 4, w * h * 4, static_cast<BYTE*>(bits))))
    return false;
  bitmap_ = std::move(bitmap);
  pixels_ = static_cast<uint32_t*>(bits);
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  return true;
}

void TPicture::MakeCornerTransparent() {
  if (!pixels_) return;
  size_t n = static_cast<size_t>(width_) * height_;
  for (size_t i = 0; i < n; ++i)
    if ((pixels_[i] >> 24) != 0xFF) return;  // the picture has transparency of its own
  // GDI has to finish any pending work on the DIB before its bits are written directly.
  GdiFlush();
  // With top-down rows, the bottom-left pixel is the first one of the last row, at index
  // (height-1)*width.
  uint32_t key = pixels_[static_cast<size_t>(height_ - 1) * width_];
  for (size_t i = 0; i < n; ++i)
    if (pixels_[i] == key) pixels_[i] = 0;
}

void TPicture::Draw(HDC dc, int x, int y, int srcX, int width) const {
  if (!bitmap_) return;
  // A negative width means the rest of the picture from srcX; for example, 64 columns from srcX 16
  // gives 48.
  if (width < 0) width = width_ - srcX;
  ScopedMemoryDc source(CreateCompatibleDC(dc));
  SelectInDc select(source.Get(), bitmap_.Get());
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width, height_, source.Get(), srcX, 0, width, height_, blend);
}

}  // namespace classlib
