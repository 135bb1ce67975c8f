// The forms and controls in real windows: dispatch, keyboard, painting and loops.
#include "classlib/Forms.h"

#include <gtest/gtest.h>

#include <functional>

#include "classlib/Application.h"
#include "classlib/Timer.h"
#include "classlib/testing/BoxWatcher.h"
#include "rtl/SysUtils.h"
#include "tests/support/ScratchFolder.h"

using namespace classlib;
using classlib::testing::BoxWatcher;

namespace {

// Every form in these tests is a 320 by 200 dialog centred on the screen, so only the caption
// varies.
TFormSpec SmallForm(const char* caption) {
  return {.caption = caption,
          .clientWidth = 320,
          .clientHeight = 200,
          .position = TPosition::kScreenCenter,
          .borderStyle = TBorderStyle::kDialog};
}

// Ends a loop that a broken behaviour would leave running.
struct Watchdog {
  // The timer fires once: it disables itself and posts the quit that ends Application.Run. fired
  // then tells a loop that ended only because of the watchdog apart from one that ended by its own
  // means. The lambda captures this, so the Watchdog must stay where it was built.
  explicit Watchdog(TComponent* owner, UINT ms = 30000) : timer(owner, {.interval = ms}) {
    timer.OnTimer = [this](TComponent*) {
      fired = true;
      timer.SetEnabled(false);
      PostQuitMessage(0);
    };
  }
  TTimer timer;
  bool fired = false;
};

// Reads one pixel at a time through a DC of the window and counts the exact matches. A 280 by 60
// area takes 16800 reads, and an empty rect gives 0.
int CountPixels(HWND hwnd, RECT r, COLORREF color) {
  WindowDc dc(hwnd);
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += GetPixel(dc.Get(), x, y) == color;
  return n;
}

}  // namespace

// A handler that throws must not end the program. The error is shown once in a box with the
// application's title, a stop icon and only OK, and the loop then goes on to handle a later click.
TEST(Forms, ExceptionInAClickHandlerIsShownAndTheProgramGoesOn) {
  Application.SetTitle("Instalator");
  TForm form(SmallForm("Instalacja"));
  Application.SetMainForm(&form);
  TBitBtn boom(&form, {.left = 10, .top = 10, .width = 90, .height = 25, .caption = "&Dalej"});
  TBitBtn quit(&form, {.left = 110, .top = 10, .width = 90, .height = 25, .caption = "Koniec"});
  Watchdog watchdog(&form);
  int handled = 0, quits = 0;
  boom.OnClick = [&](TComponent*) {
    ++handled;
    throw rtl::Exception("Failed to set data for 'Konf_Bar'");
  };
  quit.OnClick = [&](TComponent*) {
    ++quits;
    form.Close();
  };
  // Made before the first click is posted, so it is already looking when the box comes up.
  BoxWatcher watcher("Instalator");
  // Posts the second click only after the box has been answered, so that click can only be handled
  // if the loop survived the exception.
  std::thread after([&] {
    watcher.Result();  // OK is pressed; the program must still answer its buttons
    PostMessageA(quit.Handle(), BM_CLICK, 0, 0);
  });
  // Posted before Run, so the loop's own dispatch raises the exception.
  PostMessageA(boom.Handle(), BM_CLICK, 0, 0);
  Application.Run();
  // Joined before the results are read, so the second click and the box's answer are both
  // complete.
  after.join();
  auto seen = watcher.Result();
  EXPECT_FALSE(watchdog.fired);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.title, "Instalator");
  EXPECT_EQ(seen.text, "Failed to set data for 'Konf_Bar'");
  EXPECT_TRUE(seen.stopIcon);
  EXPECT_TRUE(seen.okOnly);
  // One call each: the exception was not raised again, and the quit button still worked.
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(quits, 1);
}

// Close posts a quit message, and a nested pump inside the handler removes it and dispatches it
// itself, so Run never sees it. The form stays visible, and only a second click, which has no
// nested pump, ends the loop, giving two closes.
TEST(Forms, AQuitEatenByAnotherMessagePumpIsLostAndTheWindowStays) {
  TForm form(SmallForm("Pump"));
  Application.SetMainForm(&form);
  TBitBtn close(&form, {.left = 10, .top = 10, .width = 90, .height = 25, .caption = "Close"});
  Watchdog watchdog(&form);
  // Disabled until the nested pump has finished, so its first tick arrives in Application.Run's
  // own loop.
  TTimer again(&form, {.interval = 300, .enabled = false});
  int closes = 0;
  bool stayed = false;
  close.OnClick = [&](TComponent*) {
    ++closes;
    form.Close();  // posts the quit message
    if (closes == 1) {
      // Someone else's pump, as the archive reader runs while it unpacks: it takes every
      // message, the quit too, and dispatches it itself.
      MSG m;
      // Pumps for 100 ms. The DWORD subtraction stays correct even if GetTickCount wraps around
      // during the wait.
      for (DWORD start = GetTickCount(); GetTickCount() - start < 100;)
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&m);
          DispatchMessageA(&m);
        }
      again.SetEnabled(true);
    }
  };
  again.OnTimer = [&](TComponent*) {
    again.SetEnabled(false);
    // Sampled after the quit was lost; it is true only if the window outlived the first Close.
    stayed = IsWindowVisible(form.Handle());
    PostMessageA(close.Handle(), BM_CLICK, 0, 0);
  };
  PostMessageA(close.Handle(), BM_CLICK, 0, 0);
  Application.Run();
  EXPECT_FALSE(watchdog.fired);
  EXPECT_EQ(closes, 2);  // the loop outlived the first close
  EXPECT_TRUE(stayed);
}

// SetCaption only invalidates the label. Repaint draws it at once without pumping, which is shown
// by a marker message that is still queued afterwards.
TEST(Forms, RepaintPaintsALabelAtOnceWithoutDispatching) {
  TForm form(SmallForm("Repaint"));
  TLabel label(&form, {.left = 10,
                       .top = 10,
                       .width = 280,
                       .height = 60,
                       .caption = "",
                       .font = {.height = 40, .style = fsBold, .color = clRed},
                       .autoSize = false});
  TLabel behind(&form, {.left = 10, .top = 100, .caption = "x"});
  form.Show();
  // Lets the first paint finish, so the empty caption is seen as no red pixels before anything
  // changes.
  Application.ProcessMessages();
  RECT area = label.Bounds();
  ASSERT_EQ(CountPixels(form.Handle(), area, RGB(255, 0, 0)), 0);

  // WM_APP is only a marker: it would be gone if anything had dispatched the queue.
  PostMessageA(form.Handle(), WM_APP, 0, 0);  // stays queued unless something dispatches
  label.SetCaption("MMMM");
  EXPECT_EQ(CountPixels(form.Handle(), area, RGB(255, 0, 0)), 0);  // asked for, not painted
  label.Repaint();
  // Bold 40-pixel red text of four letters covers far more than 200 pixels of the area.
  EXPECT_GT(CountPixels(form.Handle(), area, RGB(255, 0, 0)), 200);
  MSG m;
  // PM_NOREMOVE checks for the marker without taking it.
  EXPECT_TRUE(PeekMessageA(&m, form.Handle(), WM_APP, WM_APP, PM_NOREMOVE));

  label.SetCaption("");
  // Zero red afterwards shows the label cleared its whole area, not just the width of the new
  // text.
  label.Repaint();  // a shorter text leaves nothing of the old one behind
  EXPECT_EQ(CountPixels(form.Handle(), area, RGB(255, 0, 0)), 0);
}

// Three showings, ended by Close, by OK setting ModalResult, and by WM_CLOSE, return mrCancel,
// mrOk and mrCancel. During each one the main form is disabled and the picker is visible.
// Afterwards the picker is hidden but its window still exists, and the main form is enabled again.
TEST(Forms, ModalShowRunsUntilCloseAndKeepsTheFormHidden) {
  TForm main(SmallForm("Main"));
  Application.SetMainForm(&main);
  main.Show();
  TForm picker({.caption = "Katalog...",
                .clientWidth = 250,
                .clientHeight = 120,
                .position = TPosition::kScreenCenter,
                .borderStyle = TBorderStyle::kDialog,
                .stayOnTop = true});
  TBitBtn ok(
      &picker,
      {.left = 136, .top = 8, .width = 75, .height = 25, .caption = "&OK", .isDefault = true});
  ok.OnClick = [&](TComponent*) { picker.ModalResult = mrOk; };
  // Enabled just before each ShowModal, so its single tick arrives inside that modal loop.
  TTimer step(&picker, {.interval = 100, .enabled = false});
  Watchdog watchdog(&picker);
  int showing = 0;
  bool mainDisabled = false, shown = false;
  // Records the state while the modal loop runs, then ends this showing in the way that matches
  // its number.
  step.OnTimer = [&](TComponent*) {
    step.SetEnabled(false);
    mainDisabled = !IsWindowEnabled(main.Handle());
    shown = IsWindowVisible(picker.Handle());
    if (showing == 1) picker.Close();
    if (showing == 2) PostMessageA(ok.Handle(), BM_CLICK, 0, 0);
    if (showing == 3) PostMessageA(picker.Handle(), WM_CLOSE, 0, 0);  // the close box
  };
  for (int expected : {mrCancel, mrOk, mrCancel}) {
    ++showing;
    step.SetEnabled(true);
    // Blocks until the step timer's action ends the modal loop.
    EXPECT_EQ(picker.ShowModal(), expected) << "showing " << showing;
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(IsWindowVisible(picker.Handle()));
    EXPECT_TRUE(IsWindow(picker.Handle()));  // hidden, kept for the next showing
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
  }
  EXPECT_FALSE(watchdog.fired);
  EXPECT_TRUE(IsWindowVisible(main.Handle()));
}

// Dialog keys on a form: Enter goes to the default button, Esc to the cancel button, and
// Alt+letter to the control whose caption marks that letter with &. This includes controls inside
// a group box. Disabled controls take none of these.
TEST(Forms, EnterEscAndAcceleratorsWorkAsInDialogs) {
  TForm form(SmallForm("Keys"));
  TLabel label(&form, {.left = 10, .top = 14, .caption = "&Katalog:"});
  TEdit edit(&form,
             {.left = 70, .top = 10, .width = 150, .height = 21, .caption = "C:\\Vorlekv2.5"});
  label.FocusControl = &edit;
  TBitBtn next(
      &form,
      {.left = 10, .top = 160, .width = 75, .height = 25, .caption = "&Dalej", .isDefault = true});
  TBitBtn cancel(
      &form,
      {.left = 90, .top = 160, .width = 75, .height = 25, .caption = "&Anuluj", .isCancel = true});
  TBitBtn other(&form, {.left = 170, .top = 160, .width = 75, .height = 25, .caption = "&Inny"});
  TGroupBox box(&form, {.left = 10, .top = 50, .width = 300, .height = 90, .caption = " Grupa: "});
  TBitBtn inner(&box, {.left = 10, .top = 20, .width = 75, .height = 25, .caption = "&Wewn"});
  int nexts = 0, cancels = 0, others = 0, inners = 0;
  next.OnClick = [&](TComponent*) { ++nexts; };
  cancel.OnClick = [&](TComponent*) { ++cancels; };
  other.OnClick = [&](TComponent*) { ++others; };
  inner.OnClick = [&](TComponent*) { ++inners; };
  form.Show();
  Application.ProcessMessages();

  auto key = [&](HWND to, UINT msg, WPARAM k) {
    // For WM_SYSCHAR, bit 29 of lParam is the context code that marks Alt as held.
    PostMessageA(to, msg, k, msg == WM_SYSCHAR ? (1 << 29) : 0);
    Application.ProcessMessages();
  };
  // With the edit focused, Enter and Esc both go to buttons that do not have the focus.
  edit.SetFocus();
  key(edit.Handle(), WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(nexts, 1);
  key(edit.Handle(), WM_KEYDOWN, VK_ESCAPE);
  EXPECT_EQ(cancels, 1);
  other.SetFocus();
  key(other.Handle(), WM_KEYDOWN, VK_RETURN);  // Enter presses the focused button
  EXPECT_EQ(others, 1);
  EXPECT_EQ(nexts, 1);

  // The label's &K focuses its FocusControl rather than the label itself; 'D' then presses &Dalej,
  // and 'w' reaches &Wewn inside the group box.
  key(other.Handle(), WM_SYSCHAR, 'k');  // the label's accelerator focuses its edit
  EXPECT_EQ(GetFocus(), edit.Handle());
  key(edit.Handle(), WM_SYSCHAR, 'D');
  EXPECT_EQ(nexts, 2);
  key(edit.Handle(), WM_SYSCHAR, 'w');
  EXPECT_EQ(inners, 1);

  // Disabled controls take nothing: the default button, and all inside a disabled box.
  next.SetEnabled(false);
  box.SetEnabled(false);
  key(edit.Handle(), WM_KEYDOWN, VK_RETURN);
  key(edit.Handle(), WM_SYSCHAR, 'd');
  key(edit.Handle(), WM_SYSCHAR, 'w');
  EXPECT_EQ(nexts, 2);
  EXPECT_EQ(inners, 1);
  EXPECT_FALSE(IsWindowEnabled(box.Handle()));
  // Walks the tab ring from the edit until it comes back round. The ASSERT ends the walk if the
  // ring breaks, since otherwise a null handle would loop forever.
  for (HWND h = GetNextDlgTabItem(form.Handle(), edit.Handle(), FALSE); h != edit.Handle();
       h = GetNextDlgTabItem(form.Handle(), h, FALSE)) {
    ASSERT_NE(h, nullptr);
    EXPECT_NE(h, inner.Handle());  // Tab does not reach into the disabled box
  }
}

// Two default buttons, the second hidden at first, as on a form whose buttons change when
// its work is done. Enter presses the focused button, else the first default button made
// that is visible and enabled; only the button Enter would press wears the dark frame.
TEST(Forms, EnterPressesTheFirstVisibleAndEnabledDefaultButton) {
  TForm form(SmallForm("Defaults"));
  TEdit edit(&form, {.left = 10, .top = 10, .width = 150, .height = 21});
  TBitBtn no(&form, {.left = 10, .top = 100, .width = 75, .height = 25, .caption = "&NIE"});
  TBitBtn yes(
      &form,
      {.left = 110, .top = 100, .width = 75, .height = 25, .caption = "&TAK", .isDefault = true});
  TBitBtn close(&form, {.left = 210,
                        .top = 100,
                        .width = 90,
                        .height = 25,
                        .caption = "&ZAMKNIJ",
                        .visible = false,
                        .isDefault = true});
  // The order in which the buttons are made: yes is made before close, so yes leads when both can
  // be pressed.
  TBitBtn* const buttons[] = {&no, &yes, &close};
  std::vector<TBitBtn*> pressed;
  // Each handler captures its own b, so pressed shows exactly which buttons received a click.
  for (TBitBtn* b : buttons) b->OnClick = [&pressed, b](TComponent*) { pressed.push_back(b); };
  form.Show();
  Application.ProcessMessages();

  // UpdateWindow flushes any pending paint first, so the top-centre pixel shows the current frame;
  // black means the dark default frame.
  auto framed = [](TBitBtn& b) {
    UpdateWindow(b.Handle());
    WindowDc dc(b.Handle());
    return GetPixel(dc.Get(), b.Width() / 2, 0) == RGB(0, 0, 0);
  };
  const struct {
    const char* what;
    std::function<void()> change;
    TWinControl* focus;
    TBitBtn* expected;       // what Enter presses and the one framed
    TBitBtn* defaultButton;  // the default button that leads
  } steps[] = {
      {"at start", [] {}, &edit, &yes, &yes},
      {"the work done",
       [&] {
         yes.Hide();
         close.Show();
       },
       &edit, &close, &close},
      {"both shown", [&] { yes.Show(); }, &edit, &yes, &yes},
      {"the first disabled", [&] { yes.SetEnabled(false); }, &edit, &close, &close},
      {"a plain button focused", [] {}, &no, &no, &close},
      {"the first enabled again", [&] { yes.SetEnabled(true); }, &edit, &yes, &yes},
  };
  // For each step: apply the change, focus, then check the leading default button, the frame on
  // every visible button, and that a single Enter pressed only the expected button. In the
  // focused-button step, no is pressed and framed while close still leads.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    step.focus->SetFocus();
    Application.ProcessMessages();
    EXPECT_EQ(form.DefaultButton(), step.defaultButton);
    for (TBitBtn* b : buttons) {
      // A hidden button's pixels are not on screen, so it is not checked.
      if (!b->Visible()) continue;
      EXPECT_EQ(framed(*b), b == step.expected) << b->Caption();
    }
    pressed.clear();
    PostMessageA(step.focus->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    Application.ProcessMessages();
    EXPECT_EQ(pressed, std::vector<TBitBtn*>{step.expected});
  }
}

TEST(Forms, FolderTreeOpensFoldersOnlyOnDoubleClick) {
  // The expected entries below take these two folders to be subfolders of the current folder.
  testsupport::ScratchFolder scratch;
  scratch.WriteFile("Programy\\a.txt", "x");
  scratch.WriteFile("Zeta\\b.txt", "x");
  char here[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, here);
  TForm form(SmallForm("Katalog..."));
  TDirectoryListBox tree(&form, {.left = 0, .top = 0, .width = 250, .height = 150});
  TDriveComboBox drives(&form, {.left = 8, .top = 160, .width = 241, .height = 19});
  drives.DirList = &tree;
  form.Show();
  Application.ProcessMessages();

  EXPECT_EQ(tree.Directory(), here);  // the current folder at creation
  const auto& entries = tree.Entries();
  ASSERT_GE(entries.size(), 3u);
  // The first entry is the drive root, the first three characters of the path, for example "C:\".
  // The two subfolders are the last two entries, with Programy before Zeta.
  EXPECT_EQ(entries[0], std::string(here).substr(0, 3));
  EXPECT_EQ(entries[entries.size() - 2], std::string(here) + "\\Programy");
  EXPECT_EQ(entries.back(), std::string(here) + "\\Zeta");

  // Highlighting is no opening, and Enter is the form's.
  LRESULT programy = static_cast<LRESULT>(entries.size() - 2);
  // Selecting the item only highlights it; the directory does not change.
  SendMessageA(tree.Handle(), LB_SETCURSEL, programy, 0);
  EXPECT_EQ(tree.Directory(), here);
  tree.SetFocus();
  PostMessageA(tree.Handle(), WM_KEYDOWN, VK_RETURN, 0);
  Application.ProcessMessages();
  EXPECT_EQ(tree.Directory(), here);
  RECT item{};
  SendMessageA(tree.Handle(), LB_GETITEMRECT, programy, reinterpret_cast<LPARAM>(&item));
  // The centre of the item's rect, packed into the lParam of a mouse message.
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  // Down, up, double-click, up, as the system sends for a real double click. MK_LBUTTON is set
  // only while the button is held.
  for (UINT msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
    PostMessageA(tree.Handle(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
  Application.ProcessMessages();
  EXPECT_EQ(tree.Directory(), std::string(here) + "\\Programy");

  // SetDirectory drops a trailing backslash, fails on a missing folder and keeps the previous one,
  // and keeps the backslash of a root. The combo box linked through DirList follows the change and
  // reports a lowercase drive letter.
  EXPECT_TRUE(tree.SetDirectory(std::string(here) + "\\Zeta\\"));
  EXPECT_EQ(tree.Directory(), std::string(here) + "\\Zeta");  // no trailing "\"
  EXPECT_FALSE(tree.SetDirectory(std::string(here) + "\\Missing"));
  EXPECT_EQ(tree.Directory(), std::string(here) + "\\Zeta");
  EXPECT_TRUE(tree.SetDirectory("C:\\"));
  EXPECT_EQ(tree.Directory(), "C:\\");  // a root keeps it
  EXPECT_EQ(drives.Drive(), 'c');
}
