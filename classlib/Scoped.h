// Small owners for system handles: each closes what it holds exactly once; copying is
// deleted, moving hands the handle over.
#pragma once

#include <windows.h>

#include <utility>

namespace classlib {

// Owner of one handle of type H, closed by Close(h) unless it equals Invalid.
template <class H, auto Close, H Invalid = H{}>
class Scoped {
 public:
  Scoped() = default;
  explicit Scoped(H h) : h_(h) {}
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  Scoped(Scoped&& o) noexcept : h_(std::exchange(o.h_, Invalid)) {}
  Scoped& operator=(Scoped&& o) noexcept {
    if (this != &o) Reset(std::exchange(o.h_, Invalid));
    return *this;
  }
  ~Scoped() { Reset(); }

  H Get() const { return h_; }
  explicit operator bool() const { return h_ != Invalid; }
  H Release() { return std::exchange(h_, Invalid); }
  void Reset(H h = Invalid) {
    if (h_ != Invalid) Close(h_);
    h_ = h;
  }

 private:
  H h_ = Invalid;
};

namespace detail {
inline void CloseKey(HKEY k) { RegCloseKey(k); }
inline void CloseFile(HANDLE h) { CloseHandle(h); }
inline void DeleteGdi(HGDIOBJ o) { DeleteObject(o); }
inline void DeleteMemoryDc(HDC dc) { DeleteDC(dc); }
}  // namespace detail

using ScopedKey = Scoped<HKEY, detail::CloseKey>;
using ScopedHandle = Scoped<HANDLE, detail::CloseFile>;
using ScopedFont = Scoped<HFONT, detail::DeleteGdi>;
using ScopedBrush = Scoped<HBRUSH, detail::DeleteGdi>;
using ScopedBitmap = Scoped<HBITMAP, detail::DeleteGdi>;
using ScopedMemoryDc = Scoped<HDC, detail::DeleteMemoryDc>;

// A window's device context, released to its window.
class WindowDc {
 public:
  explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  HDC Get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// An object selected into a DC for one scope; the previous one comes back at its end.
class SelectInDc {
 public:
  SelectInDc(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
  SelectInDc(const SelectInDc&) = delete;
  SelectInDc& operator=(const SelectInDc&) = delete;
  ~SelectInDc() {
    if (old_) SelectObject(dc_, old_);
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A COM interface pointer, released once.
template <class I>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(I* p) : p_(p) {}  // takes over a reference
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr&& o) noexcept {
    if (this != &o) {
      Reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ~ComPtr() { Reset(); }

  I* Get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For calls that hand out a new reference; whatever was held goes first.
  I** Put() {
    Reset();
    return &p_;
  }
  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }

 private:
  I* p_ = nullptr;
};

// COM on this thread for one scope; balanced only when the initialisation took.
class ComInit {
 public:
  explicit ComInit(DWORD apartment = COINIT_APARTMENTTHREADED)
      : ok_(SUCCEEDED(CoInitializeEx(nullptr, apartment))) {}
  ComInit(const ComInit&) = delete;
  ComInit& operator=(const ComInit&) = delete;
  ~ComInit() {
    if (ok_) CoUninitialize();
  }
  bool Ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace classlib
