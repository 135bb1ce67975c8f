/*
 * Checks the global application's title and message boxes against real windows. A BoxWatcher is
 * given the caption to look for; it finds the box the call opens, presses OK so the blocking call
 * returns, and reports the text, the title, and whether the box has a stop icon and only an OK
 * button. All the tests share the one Application, so a title set in one test holds in the next
 * until it is reset.
 */
#include "classlib/Application.h"

#include <gtest/gtest.h>

#include "classlib/testing/BoxWatcher.h"
#include "rtl/SysUtils.h"

using classlib::Application;
using classlib::testing::BoxWatcher;

TEST(Application, TitleDefaultsToTheProgramNameWithoutExtension) {
  EXPECT_EQ(Application.Title(), "classlib_test");
}

TEST(Application, DefaultHandlerShowsTheTextInAStopBoxTitledWithTheTitle) {
  Application.SetTitle("Instalator");
  BoxWatcher watcher("Instalator");
  try {
    throw rtl::Exception(
        "B\xb3\xb9"
        "d! Wyst\xb9pi\xb3 b\xb3\xb9"
        "d");
  } catch (...) {
    Application.HandleException();  // returns once the watcher pressed OK
  }
  auto seen = watcher.Result();
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.title, "Instalator");
  EXPECT_EQ(seen.text,
            "B\xb3\xb9"
            "d! Wyst\xb9pi\xb3 b\xb3\xb9"
            "d");
  EXPECT_TRUE(seen.stopIcon);
  EXPECT_TRUE(seen.okOnly);
}

TEST(Application, PlainAndStyledMessageBoxes) {
  Application.SetTitle("");  // back to the default
  {
    BoxWatcher watcher("classlib_test");
    classlib::ShowMessage("Brak g\xb3ownego pliku: UNINSTALL.DAT");
    auto seen = watcher.Result();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.text, "Brak g\xb3ownego pliku: UNINSTALL.DAT");
    EXPECT_TRUE(seen.okOnly);
    EXPECT_FALSE(seen.stopIcon);
  }
  {
    BoxWatcher watcher(
        "TLink - B\xb3\xb9"
        "d");
    // MB_ICONERROR carries no button flag, so the box shows only OK and the call answers IDOK;
    // MB_ICONERROR is the same flag as the stop icon.
    EXPECT_EQ(Application.MessageBox("a\rb",
                                     "TLink - B\xb3\xb9"
                                     "d",
                                     MB_ICONERROR),
              IDOK);
    auto seen = watcher.Result();
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.stopIcon);
    EXPECT_TRUE(seen.okOnly);
  }
}
