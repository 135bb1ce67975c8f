// The controls: a thin layer over Win32 windows.
//
// Windowed controls (TWinControl) each own one window of a system class (button, edit,
// list box, combo box) or of our own (containers, forms); copying is deleted. One static
// window procedure binds the object to its window and forwards to WindowProc, catching
// every C++ exception there and handing it to the application's default handler.
// Notifications a parent receives (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, WM_DRAWITEM) are
// reflected to the child that sent them, which exposes them as callbacks (OnClick...).
//
// Graphic controls (TLabel, TImage, TBevel) have no window: their parent paints them in
// creation order over its background, so transparent labels may overlap, and passes them
// its mouse input. Repaint paints a control at once without dispatching other messages.
//
// Controls are members of their form, created in declaration order; a parent is declared
// before its children. All on the user-interface thread.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Graphics.h"

namespace classlib {

class TForm;
class TWinControl;

using TNotifyEvent = std::function<void(TComponent* sender)>;

// A member function of a form as an event handler: Button.OnClick = Handler(this, &F::M).
template <class C>
TNotifyEvent Handler(C* self, void (C::*method)(TComponent*)) {
  return [self, method](TComponent* sender) { (self->*method)(sender); };
}

enum class TCursor { kDefault, kHand };
enum class TScrollStyle { kNone, kVertical };

// How a control is made; each control reads the fields that apply to it.
struct TControlSpec {
  int left = 0, top = 0, width = 0, height = 0;
  std::string caption{};
  bool visible = true;
  bool enabled = true;
  int tabOrder = -1;  // -1: in creation order
  TFontSpec font{};
  TColor color = clDefault;  // clDefault: the parent's
  // Labels
  bool transparent = false;
  bool autoSize = true;
  bool showAccelChar = true;
  TCursor cursor = TCursor::kDefault;
  // Buttons
  bool isDefault = false;
  bool isCancel = false;
  const char* glyph = nullptr;  // resource name; two images side by side: normal, disabled
  // Edits and memos
  bool readOnly = false;
  TScrollStyle scrollBars = TScrollStyle::kNone;
  std::vector<std::string> lines{};
  // Pictures
  const char* picture = nullptr;  // resource name
  // Folder lists
  int itemHeight = 16;
};

// spec with the window colour where it names none: edits and lists are white by default.
TControlSpec WindowColored(const TControlSpec& spec);
// The text of a window, read in this thread.
std::string WindowText(HWND hwnd);

// Pictures are resources of this type in the program's module.
inline constexpr const char* kPictureResourceType = "GIF";

class TControl : public TComponent {
 public:
  TControl(TWinControl* parent, const TControlSpec& spec);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  // The form the control lies on (itself for a form).
  TForm* Form();

  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.right - bounds_.left; }
  int Height() const { return bounds_.bottom - bounds_.top; }
  RECT Bounds() const { return bounds_; }
  virtual void SetBounds(int left, int top, int width, int height);

  const std::string& Caption() const { return caption_; }
  virtual void SetCaption(const std::string& caption);
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  // Visible and enabled, and so are all its parents.
  bool Reachable() const;

  const TFont& Font() const { return font_; }
  TColor Color() const { return color_; }
  virtual void SetColor(TColor color);

  // Paints the control now, without dispatching any other message.
  virtual void Repaint() = 0;
  // Asks for painting when messages are next handled.
  virtual void Invalidate() = 0;

  // The accelerator of the caption ("&Dalej" has d), or 0.
  char Accelerator() const;
  // What the control's accelerator does; false when it does nothing.
  virtual bool Accelerate() { return false; }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  virtual void Click();

 protected:
  TWinControl* parent_;
  RECT bounds_;
  std::string caption_;
  bool visible_;
  bool enabled_;
  TFont font_;
  TColor color_;
};

// A control without a window, painted by its parent.
class TGraphicControl : public TControl {
  friend class TWinControl;

 public:
  TGraphicControl(TWinControl* parent, const TControlSpec& spec);
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void Repaint() override;
  void Invalidate() override;
  void SetColor(TColor color) override;

  // Paints into dc, whose origin is the parent's client origin.
  virtual void Paint(HDC dc) = 0;
  TCursor Cursor = TCursor::kDefault;
};

// What a windowed control is made of.
struct TWindowClass {
  const char* className;  // a system class, or one of ours
  DWORD style = 0;
  DWORD exStyle = 0;
};

class TWinControl : public TControl {
 public:
  TWinControl(TWinControl* parent, const TControlSpec& spec, const TWindowClass& cls);
  ~TWinControl() override;

  HWND Handle() const { return hwnd_; }
  int Id() const { return id_; }
  static TWinControl* FromHandle(HWND hwnd);

  void SetBounds(int left, int top, int width, int height) override;
  void SetCaption(const std::string& caption) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void Repaint() override;
  void Invalidate() override;
  void SetColor(TColor color) override;

  void SetFocus();
  bool Focused() const { return GetFocus() == hwnd_; }
  // Places the control at position order among its siblings that take the focus by Tab.
  void SetTabOrder(int order);

  const std::vector<TControl*>& Controls() const { return controls_; }

 protected:
  friend class TControl;
  friend LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
  virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT DefaultProc(UINT msg, WPARAM wp, LPARAM lp);

  // Reflected notifications; the defaults do nothing.
  virtual void OnCommand(WORD /*code*/) {}
  virtual LRESULT OnNotify(NMHDR*) { return 0; }
  // A brush for the control's background, or nullptr for the system's.
  virtual HBRUSH OnCtlColor(HDC dc);
  virtual void OnDrawItem(const DRAWITEMSTRUCT&) {}
  // Paints what a container shows beside its background and children.
  virtual void PaintFrame(HDC) {}

  // Background in the control's colour and the graphic children, for containers.
  void PaintContainer(HDC dc, const RECT& update);
  TGraphicControl* GraphicAt(POINT p) const;

  HWND hwnd_ = nullptr;
  int id_;
  WNDPROC systemProc_ = nullptr;  // the class's own procedure of a system control
  ScopedBrush brush_;

 private:
  std::vector<TControl*> controls_;
  TGraphicControl* pressed_ = nullptr;
};

class TBitBtn : public TWinControl {
 public:
  TBitBtn(TWinControl* parent, const TControlSpec& spec);
  ~TBitBtn() override;
  bool Default() const { return default_; }
  bool Cancel() const { return cancel_; }
  bool Accelerate() override;
  void SetCaption(const std::string& caption) override;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void OnCommand(WORD code) override;
  void OnDrawItem(const DRAWITEMSTRUCT& item) override;

 private:
  bool default_, cancel_;
  TPicture glyph_;
};

class TLabel : public TGraphicControl {
 public:
  TLabel(TWinControl* parent, const TControlSpec& spec);
  void SetCaption(const std::string& caption) override;
  void Paint(HDC dc) override;
  bool Accelerate() override;
  // Takes the focus when the caption's accelerator is pressed.
  TWinControl* FocusControl = nullptr;

 private:
  UINT DrawFlags() const;
  void AdjustSize();
  bool transparent_, autoSize_, showAccelChar_;
};

class TEdit : public TWinControl {
 public:
  TEdit(TWinControl* parent, const TControlSpec& spec);
  std::string Text() const;
  void SetText(const std::string& text) { SetCaption(text); }
};

class TMemo : public TWinControl {
 public:
  TMemo(TWinControl* parent, const TControlSpec& spec);
  std::string Text() const;
  void SetLines(const std::vector<std::string>& lines);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
};

class TGroupBox : public TWinControl {
 public:
  TGroupBox(TWinControl* parent, const TControlSpec& spec);

 protected:
  void PaintFrame(HDC dc) override;
};

class TPanel : public TWinControl {
 public:
  TPanel(TWinControl* parent, const TControlSpec& spec);

 protected:
  void PaintFrame(HDC dc) override;
};

class TImage : public TGraphicControl {
 public:
  TImage(TWinControl* parent, const TControlSpec& spec);
  void Paint(HDC dc) override;
  TPicture Picture;
};

// A horizontal line along its top: shadow over highlight.
class TBevel : public TGraphicControl {
 public:
  TBevel(TWinControl* parent, const TControlSpec& spec);
  void Paint(HDC dc) override;
};

// The folder tree: the drive's root, each folder on the way, the open folder, then the
// folders in it. Directory is the open folder, as the system writes it, without a
// trailing "\" except at a drive's root; a highlighted entry opens on a double click.
// Enter is the form's: it presses the default button.
class TDirectoryListBox : public TWinControl {
 public:
  TDirectoryListBox(TWinControl* parent, const TControlSpec& spec);
  const std::string& Directory() const { return directory_; }
  // Opens folder; false, and nothing changes, when it is no folder.
  bool SetDirectory(const std::string& folder);
  // Opens the current folder of drive letter, or its root; false, and nothing changes,
  // when the drive cannot be read (no such drive, no medium).
  bool SetDrive(char letter);
  // The full path of each entry, in list order.
  const std::vector<std::string>& Entries() const { return paths_; }
  TNotifyEvent OnChange;

 protected:
  void OnCommand(WORD code) override;
  void OnDrawItem(const DRAWITEMSTRUCT& item) override;

 private:
  void OpenSelected();
  void Fill();
  std::string directory_;
  std::vector<std::string> paths_;
  std::vector<int> levels_;
  size_t openIndex_ = 0;
};

// The letter of the drive that holds the Windows folder.
char SystemDrive();

// The drives of the machine; choosing one switches the bound folder tree to it. A drive the
// tree cannot be switched to (no medium) is not kept: the box shows the tree's drive again.
class TDriveComboBox : public TWinControl {
 public:
  TDriveComboBox(TWinControl* parent, const TControlSpec& spec);
  char Drive() const { return drive_; }
  void SetDrive(char letter);
  TDirectoryListBox* DirList = nullptr;

 protected:
  void OnCommand(WORD code) override;

 private:
  std::string letters_;
  char drive_ = 0;
};

}  // namespace classlib
