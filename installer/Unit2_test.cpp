// The folder picker over the real wizard, in this process: each case opens a folder in the
// tree while the picker shows, as the user would, and ends the showing with a button, a key
// or the close box.
#include "installer/Unit2.h"

#include <gtest/gtest.h>

#include <functional>

#include "classlib/Application.h"
#include "installer/MGlowny.h"
#include "installer/testing/WizardForms.h"

using classlib::Application;
using installer::Form1;
using installer::Form2;

namespace {

void MakeForms() { installer::testing::MakeWizardForms(); }

std::function<void()> whileShown;

// Shows the picker and runs step once it is up, inside its modal loop.
void ShowAndDo(std::function<void()> step) {
  whileShown = std::move(step);
  SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    whileShown();
  });
  Form1->BitBtn3.Click();
  EXPECT_FALSE(IsWindowVisible(Form2->Handle()));
}

std::string TempFolder(const std::string& name) {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(sizeof temp, temp);
  std::string path = std::string(temp) + name;
  CreateDirectoryA(path.c_str(), nullptr);
  return path;
}

void Post(HWND to, UINT msg, WPARAM wp = 0) { PostMessageA(to, msg, wp, 0); }
void PressOk() { Post(Form2->BitBtn2.Handle(), BM_CLICK); }

TEST(FolderPicker, OkWritesTheOpenFolderWithTheProductsSubfolder) {
  MakeForms();
  CreateDirectoryA("C:\\Programy", nullptr);
  const std::string nested = TempFolder("Vorlekv2.4") + "\\dalej";
  CreateDirectoryA(nested.c_str(), nullptr);
  // Beside Vorlekv2.4 the same name in capitals would be the same folder.
  const std::string capitals = TempFolder("wielkie") + "\\VORLEKV2.4";
  CreateDirectoryA(capitals.c_str(), nullptr);
  const struct {
    std::string open, edit;
  } cases[] = {
      {"C:\\", "C:\\Vorlekv2.4"},
      {"C:\\Programy", "C:\\Programy\\Vorlekv2.4"},
      {TempFolder("Vorlekv2.4"), TempFolder("Vorlekv2.4")},
      {nested, nested},
      {capitals, capitals + "\\Vorlekv2.4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open);
    Form1->Edit1.SetText("C:\\Vorlekv2.5");
    ShowAndDo([&] {
      ASSERT_TRUE(Form2->DirList.SetDirectory(c.open));
      PressOk();
    });
    EXPECT_EQ(Form1->Edit1.Text(), c.edit);
  }
}

TEST(FolderPicker, CancelEscAndTheCloseBoxChangeNothing) {
  MakeForms();
  const std::string other = TempFolder("inny");
  const std::vector<std::pair<const char*, std::function<void()>>> endings = {
      {"Anuluj", [] { Post(Form2->BitBtn1.Handle(), BM_CLICK); }},
      {"Esc", [] { Post(GetFocus(), WM_KEYDOWN, VK_ESCAPE); }},
      {"close box", [] { Post(Form2->Handle(), WM_CLOSE); }},
  };
  for (const auto& [name, end] : endings) {
    SCOPED_TRACE(name);
    Form1->Edit1.SetText("D:\\Moje");
    ShowAndDo([&] {
      Form2->DirList.SetDirectory(other);
      end();
    });
    EXPECT_EQ(Form1->Edit1.Text(), "D:\\Moje");
  }
}

// In the tree itself Enter opens the highlighted folder; elsewhere it presses "&OK".
TEST(FolderPicker, EnterPressesOk) {
  MakeForms();
  const std::string folder = TempFolder("enter");
  ShowAndDo([&] {
    Form2->DirList.SetDirectory(folder);
    Form2->DriveList.SetFocus();
    Post(Form2->DriveList.Handle(), WM_KEYDOWN, VK_RETURN);
  });
  EXPECT_EQ(Form1->Edit1.Text(), folder + "\\Vorlekv2.4");
}

TEST(FolderPicker, ASecondShowingOpensWhereTheFirstEnded) {
  MakeForms();
  const std::string first = TempFolder("pierwszy");
  ShowAndDo([&] {
    Form2->DirList.SetDirectory(first);
    Post(Form2->Handle(), WM_CLOSE);
  });
  Form1->Edit1.SetText("C:\\Gdzie indziej");
  std::string opened;
  ShowAndDo([&] {
    opened = Form2->DirList.Directory();
    PressOk();
  });
  EXPECT_EQ(opened, first);
  EXPECT_EQ(Form1->Edit1.Text(), first + "\\Vorlekv2.4");
}

}  // namespace
