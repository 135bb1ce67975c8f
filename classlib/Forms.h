// Forms: top-level windows that hold controls, with keyboard handling as in dialogs (Tab,
// Enter for the focused or else the default button, Esc for the cancel button,
// accelerators), shown modeless or modally. A form may have several default buttons: the
// first visible and enabled one made leads.
#pragma once

#include "classlib/Controls.h"

namespace classlib {

enum class TPosition { kDesigned, kScreenCenter };
enum class TBorderStyle { kSizeable, kDialog };

// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

struct TFormSpec {
  std::string caption{};
  int left = 0, top = 0;      // with TPosition::kDesigned
  int width = 0, height = 0;  // the outer size, unless a client size is given
  int clientWidth = 0, clientHeight = 0;
  TPosition position = TPosition::kDesigned;
  TBorderStyle borderStyle = TBorderStyle::kSizeable;
  bool stayOnTop = false;
  TColor color = clBtnFace;
  TFontSpec font{};  // over "MS Sans Serif", 11 pixels
};

class TForm : public TWinControl {
 public:
  explicit TForm(const TFormSpec& spec);
  ~TForm() override;

  static TForm* FromHandle(HWND hwnd);

  void SetVisible(bool visible) override;
  // Closing the main form ends the program (it posts the quit message; the window stays
  // until the loop ends on it); closing a modal form ends its modal showing; any other
  // form is hidden.
  void Close();
  // Shows the form and runs a message loop of its own until the form is closed or given a
  // modal result; the other windows of the program are disabled meanwhile. The form stays
  // in existence, hidden. A quit message ends the loop too and is posted again.
  int ShowModal();
  int ModalResult = mrNone;

  // The default button that Enter presses when no button has the focus: the first one
  // made that is visible and enabled; nullptr when there is none. It wears the dark frame.
  TBitBtn* DefaultButton() const;
  TBitBtn* CancelButton() const { return cancel_; }
  TWinControl* ActiveControl = nullptr;

  // The keyboard interface of the form for one message; true when the message was used.
  bool HandleDialogMessage(MSG& msg);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  friend class TBitBtn;
  friend class TWinControl;
  void Register(TBitBtn* button);
  void Unregister(TBitBtn* button);
  // Which button wears the default frame may have changed: the default buttons paint anew.
  void DefaultsChanged();
  bool Accelerate(char key, TWinControl* within);
  void FocusFirst();
  TWinControl* FindById(int id, TWinControl* within);

  std::vector<TBitBtn*> defaults_;  // in creation order
  TBitBtn* cancel_ = nullptr;
  bool modal_ = false;
  HWND lastFocus_ = nullptr;
};

}  // namespace classlib
