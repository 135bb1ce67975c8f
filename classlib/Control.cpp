// The control bases and the one window procedure of every window of the library.
#include <algorithm>

#include "classlib/Application.h"
#include "classlib/Controls.h"
#include "classlib/Forms.h"
#include "classlib/Guard.h"
#include "rtl/SysUtils.h"

namespace classlib {
namespace {

// The counter only goes up for the life of the program, so ids are never handed out twice.
int NextId() {
  static int next = 100;  // above IDOK, IDCANCEL and the other dialog answers
  return next++;
}

}  // namespace

// Every window made by the library comes here. On WM_NCCREATE the object passed to CreateWindowExA
// is bound to the window through GWLP_USERDATA. Messages that arrive before that binding, or after
// it is cleared, go to DefWindowProcA. On WM_NCDESTROY the binding is removed before default
// processing and hwnd_ is cleared after it, so the object no longer answers for a dead window. All
// other messages reach the object's WindowProc through Guarded, with 0 as its fallback result.
LRESULT CALLBACK ControlWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    auto* self = static_cast<TWinControl*>(cs->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  TWinControl* self = TWinControl::FromHandle(hwnd);
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    LRESULT r = self->DefaultProc(msg, wp, lp);
    self->hwnd_ = nullptr;
    return r;
  }
  return Guarded([&] { return self->WindowProc(msg, wp, lp); }, 0);
}

const char* RegisteredClass(const char* name, UINT style) {
  // The system knows what is registered: no list of our own, which the teardown of static
  // forms could outlive.
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // Registers a class only the first time it is asked for. Later calls reuse the registered class,
  // so style counts only on that first call.
  if (!GetClassInfoExA(GetModuleHandleA(nullptr), name, &wc)) {
    wc = {};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = ControlWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
  }
  return name;
}

TWindowClass ContainerClass() {
  // Containers clip their children, so painting the background skips them. WS_EX_CONTROLPARENT
  // lets dialog Tab navigation step into their children.
  return {RegisteredClass("VorlekContainer", CS_DBLCLKS), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
}

// ---- TControl

TControl::TControl(TWinControl* parent, const TControlSpec& spec)
    : TComponent(parent),
      parent_(parent),
      bounds_{spec.left, spec.top, spec.left + spec.width, spec.top + spec.height},
      caption_(spec.caption),
      visible_(spec.visible),
      enabled_(spec.enabled),
      font_(parent ? parent->Font().With(spec.font) : TFont().With(spec.font)),
      color_(spec.color != clDefault ? spec.color
             : parent                ? parent->Color()
                                     : clBtnFace) {
  // Children join their parent's list in creation order. That order is the paint order, and in
  // reverse it is the hit-test order.
  if (parent_) parent_->controls_.push_back(this);
}

TControl::~TControl() {
  if (parent_) std::erase(parent_->controls_, this);
}

// Walks up from the control itself through its parents; the first TForm found is the control's
// form, and nullptr means the control is in no form.
TForm* TControl::Form() {
  for (TControl* c = this; c; c = c->parent_)
    if (auto* f = dynamic_cast<TForm*>(c)) return f;
  return nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  bounds_ = {left, top, left + width, top + height};
}

void TControl::SetCaption(const std::string& caption) { caption_ = caption; }

void TControl::SetVisible(bool visible) { visible_ = visible; }

void TControl::SetEnabled(bool enabled) { enabled_ = enabled; }

void TControl::SetColor(TColor color) { color_ = color; }

bool TControl::Reachable() const {
  // A single hidden or disabled container blocks every control below it.
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_ || !c->enabled_) return false;
  return true;
}

// Examples: "Sa&ve" gives 'v'. "A&&B" gives 0, because the doubled '&' is skipped. "Save&" gives
// 0, because a trailing '&' has no letter after it. The letter is lowered with the system's rules,
// so matching ignores case.
char TControl::Accelerator() const {
  for (size_t i = 0; i + 1 < caption_.size(); ++i) {
    if (caption_[i] != '&') continue;
    char c = caption_[i + 1];
    if (c != '&') {
      CharLowerBuffA(&c, 1);
      return c;
    }
    ++i;  // "&&" is a plain "&"
  }
  return 0;
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

// ---- TGraphicControl

TGraphicControl::TGraphicControl(TWinControl* parent, const TControlSpec& spec)
    : TControl(parent, spec), Cursor(spec.cursor) {}

void TGraphicControl::Invalidate() {
  // Graphic controls have no window of their own. They mark their rectangle in the parent, which
  // repaints it through PaintContainer; if the parent has no window yet, nothing is marked.
  if (parent_ && parent_->Handle()) InvalidateRect(parent_->Handle(), &bounds_, TRUE);
}

void TGraphicControl::Repaint() {
  Invalidate();
  // The parent's own paint message is sent to it directly: nothing else is dispatched.
  if (parent_ && parent_->Handle()) UpdateWindow(parent_->Handle());
}

void TGraphicControl::SetBounds(int left, int top, int width, int height) {
  // Both the old and the new rectangle are marked, so the control is erased where it was and drawn
  // where it now is.
  Invalidate();
  TControl::SetBounds(left, top, width, height);
  Invalidate();
}

void TGraphicControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  TControl::SetVisible(visible);
  Invalidate();
}

void TGraphicControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  TControl::SetEnabled(enabled);
  Invalidate();
}

void TGraphicControl::SetColor(TColor color) {
  TControl::SetColor(color);
  Invalidate();
}

// ---- TWinControl

TWinControl::TWinControl(TWinControl* parent, const TControlSpec& spec, const TWindowClass& cls)
    : TControl(parent, spec), id_(NextId()) {
  DWORD style = cls.style | (parent ? WS_CHILD | WS_CLIPSIBLINGS : 0);
  if (!enabled_) style |= WS_DISABLED;
  HWND parentHwnd = parent ? parent->Handle() : nullptr;
  // Passing this as the create parameter lets ControlWindowProc bind the object during WM_NCCREATE
  // when the class is one of the library's own.
  HWND h = CreateWindowExA(cls.exStyle, cls.className, caption_.c_str(), style, bounds_.left,
                           bounds_.top, Width(), Height(), parentHwnd,
                           parent ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)) : nullptr,
                           GetModuleHandleA(nullptr), this);
  if (!h) throw rtl::Exception("Cannot create a window of class " + std::string(cls.className));
  if (!hwnd_) {
    // A system class: bind the object now and take the messages before the class does.
    hwnd_ = h;
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The system class's own procedure is kept, so DefaultProc can forward to it and the
    // destructor can put it back.
    systemProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlWindowProc)));
  }
  SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), FALSE);
  if (parent && spec.tabOrder >= 0) SetTabOrder(spec.tabOrder);
  // SW_SHOWNA shows a child without activating it; top-level windows are left hidden here.
  if (parent && visible_) ShowWindow(hwnd_, SW_SHOWNA);
}

TWinControl::~TWinControl() {
  // hwnd_ is already null once WM_NCDESTROY has run, for example when the parent window was
  // destroyed first. The binding and the subclassing are undone before DestroyWindow, so the
  // destruction messages go to the system procedure or to DefWindowProcA, never to this object
  // while it is being torn down.
  if (hwnd_ && IsWindow(hwnd_)) {
    HWND h = hwnd_;
    SetWindowLongPtrA(h, GWLP_USERDATA, 0);
    if (systemProc_) SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(systemProc_));
    hwnd_ = nullptr;
    DestroyWindow(h);
  }
}

TWinControl* TWinControl::FromHandle(HWND hwnd) {
  // Answers nullptr for a null handle or for a window whose binding has been cleared.
  return hwnd ? reinterpret_cast<TWinControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)) : nullptr;
}

LRESULT TWinControl::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) {
  return systemProc_ ? CallWindowProcA(systemProc_, hwnd_, msg, wp, lp)
                     : DefWindowProcA(hwnd_, msg, wp, lp);
}

LRESULT TWinControl::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  // Messages a parent gets about its children (commands, notifications, colour requests, owner
  // drawing) are handed to the child's object, so each control handles its own. After that, system
  // classes go to their own procedure; only the library's classes get the container handling
  // further down.
  switch (msg) {
    case WM_COMMAND:
      // Menu and accelerator commands carry lp 0 and belong to no child, so they fall through.
      if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lp)); child && lp) {
        child->OnCommand(HIWORD(wp));
        return 0;
      }
      break;
    case WM_NOTIFY:
      if (TWinControl* child = FromHandle(reinterpret_cast<NMHDR*>(lp)->hwndFrom))
        return child->OnNotify(reinterpret_cast<NMHDR*>(lp));
      break;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      // A child that answers a null brush keeps the default colours.
      if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lp)))
        if (HBRUSH b = child->OnCtlColor(reinterpret_cast<HDC>(wp)))
          return reinterpret_cast<LRESULT>(b);
      break;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      if (TWinControl* child = FromHandle(item->hwndItem)) {
        child->OnDrawItem(*item);
        return TRUE;
      }
      break;
    }
    default: break;
  }
  if (systemProc_) return DefaultProc(msg, wp, lp);

  // Our own classes: containers that paint their graphic children and pass them input.
  switch (msg) {
    case WM_ERASEBKGND: return 1;  // all is painted in WM_PAINT, in one go
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      PaintContainer(dc, ps.rcPaint);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT all;
      GetClientRect(hwnd_, &all);
      // Paints the whole client area into the caller's DC, not just an update rectangle.
      PaintContainer(reinterpret_cast<HDC>(wp), all);
      return 0;
    }
    case WM_SETCURSOR:
      // Applies only to the container's own client area: a hand over a graphic control whose
      // Cursor is kHand, and the arrow anywhere else.
      if (LOWORD(lp) == HTCLIENT && reinterpret_cast<HWND>(wp) == hwnd_) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd_, &p);
        TGraphicControl* g = GraphicAt(p);
        SetCursor(LoadCursorA(nullptr, g && g->Cursor == TCursor::kHand ? IDC_HAND : IDC_ARROW));
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
      // Mouse coordinates are signed 16-bit values, so the casts keep positions to the left of or
      // above the client area negative.
      pressed_ = GraphicAt({static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
      // Capturing the mouse keeps the button release coming here even if the mouse leaves the
      // window.
      if (pressed_) SetCapture(hwnd_);
      return 0;
    case WM_LBUTTONUP: {
      TGraphicControl* g = pressed_;
      pressed_ = nullptr;
      if (GetCapture() == hwnd_) ReleaseCapture();
      // Like a real button, a click needs the press and the release on the same graphic control;
      // pressing on one and releasing on another clicks neither.
      if (g && g == GraphicAt({static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}))
        g->Click();
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (TGraphicControl* g =
              GraphicAt({static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}))
        if (g->OnDblClick) g->OnDblClick(g);
      return 0;
    default: break;
  }
  return DefaultProc(msg, wp, lp);
}

HBRUSH TWinControl::OnCtlColor(HDC dc) {
  // System controls that show the parent's background (buttons, read-only text) take ours.
  SetBkColor(dc, ColorToRGB(color_));
  SetTextColor(dc, ColorToRGB(font_.Color));
  // The brush is made once and kept until SetColor drops it.
  if (!brush_) brush_.Reset(CreateSolidBrush(ColorToRGB(color_)));
  return brush_.Get();
}

// Fills only the update rectangle, draws the frame, then paints each visible graphic child that
// meets that rectangle. Each child is clipped to its own bounds, and the DC is saved and restored
// around it so the clipping does not build up from one child to the next.
void TWinControl::PaintContainer(HDC dc, const RECT& update) {
  RECT client;
  GetClientRect(hwnd_, &client);
  ScopedBrush back(CreateSolidBrush(ColorToRGB(color_)));
  FillRect(dc, &update, back.Get());
  PaintFrame(dc);
  for (TControl* c : controls_) {
    auto* g = dynamic_cast<TGraphicControl*>(c);
    RECT overlap;
    if (!g || !g->Visible() || !IntersectRect(&overlap, &update, &g->bounds_)) continue;
    int saved = SaveDC(dc);
    IntersectClipRect(dc, g->Left(), g->Top(), g->Left() + g->Width(), g->Top() + g->Height());
    g->Paint(dc);
    RestoreDC(dc, saved);
  }
}

TGraphicControl* TWinControl::GraphicAt(POINT p) const {
  // Searches the most recently created control first, so where graphic controls overlap, the one
  // painted on top wins. Hidden or disabled controls are never hit.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    auto* g = dynamic_cast<TGraphicControl*>(*it);
    if (g && g->Visible() && g->Enabled() && PtInRect(&g->bounds_, p)) return g;
  }
  return nullptr;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  MoveWindow(hwnd_, left, top, width, height, TRUE);
}

void TWinControl::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  SetWindowTextA(hwnd_, caption.c_str());
}

void TWinControl::SetVisible(bool visible) {
  TControl::SetVisible(visible);
  ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
  if (TForm* form = Form()) form->DefaultsChanged();  // another default button may lead now
}

void TWinControl::SetEnabled(bool enabled) {
  TControl::SetEnabled(enabled);
  EnableWindow(hwnd_, enabled);
  if (TForm* form = Form()) form->DefaultsChanged();
}

void TWinControl::SetColor(TColor color) {
  TControl::SetColor(color);
  // Dropping the cached brush makes the next colour request build one in the new colour.
  brush_.Reset();
  Invalidate();
}

void TWinControl::Invalidate() { InvalidateRect(hwnd_, nullptr, TRUE); }

void TWinControl::Repaint() {
  // RDW_UPDATENOW paints at once, children included, instead of waiting for the message loop.
  RedrawWindow(hwnd_, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TWinControl::SetFocus() { ::SetFocus(hwnd_); }

// Tab walks siblings in z-order, so order n places this window just after the n-th other sibling;
// 0 or less places it first. Example: with siblings A, B, C, order 2 goes after B, giving A, B,
// this, C. Order 9 is clamped to 3 and lands after C.
void TWinControl::SetTabOrder(int order) {
  if (!parent_) return;
  std::vector<HWND> stops;
  for (HWND h = GetWindow(parent_->Handle(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (h != hwnd_) stops.push_back(h);
  // The z-order of siblings is the order in which Tab walks them.
  HWND after = order <= 0 || stops.empty()
                   ? HWND_TOP
                   : stops[std::min<size_t>(static_cast<size_t>(order), stops.size()) - 1];
  SetWindowPos(hwnd_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace classlib
