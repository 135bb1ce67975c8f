// The folder picker over the real wizard, in this process: each case opens a folder in the
// tree while the picker shows, as the user would, and ends the showing with a button, a key
// or the close box.
#include "installer/Unit2.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "classlib/Application.h"
#include "installer/MGlowny.h"

using classlib::Application;
using installer::Form1;
using installer::Form2;

namespace {

void MakeForms() {
  if (Form1) return;
  Application.Initialize(classlib::TApplication::Com::kSingleThreaded);
  Application.SetTitle("Instalator");
  Application.CreateForm(Form1);
  Application.CreateForm(Form2);
}

std::function<void()> whileShown;

// Shows the picker and runs step once it is up, inside its modal loop. A step that leaves
// the picker up ends the showing after a while by the close box, and fails.
void ShowAndDo(std::function<void()> step) {
  whileShown = std::move(step);
  SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    whileShown();
  });
  UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    ADD_FAILURE() << "the picker was still up";
    PostMessageA(Form2->Handle(), WM_CLOSE, 0, 0);
  });
  Form1->BitBtn3.Click();
  KillTimer(nullptr, watchdog);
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

// Enter presses "&OK" wherever the focus is, in the tree too (where it has the focus when
// the picker opens): a highlighted entry is no opened folder.
TEST(FolderPicker, EnterPressesOk) {
  MakeForms();
  const std::string folder = TempFolder("enter");
  CreateDirectoryA((folder + "\\wyroznione").c_str(), nullptr);
  for (bool inTree : {true, false}) {
    SCOPED_TRACE(inTree ? "tree" : "drive box");
    Form1->Edit1.SetText("C:\\Vorlekv2.5");
    HWND focused = nullptr;
    ShowAndDo([&] {
      Form2->DirList.SetDirectory(folder);
      const auto& entries = Form2->DirList.Entries();
      EXPECT_EQ(entries.back(), folder + "\\wyroznione");
      SendMessageA(Form2->DirList.Handle(), LB_SETCURSEL, entries.size() - 1, 0);
      if (!inTree) Form2->DriveList.SetFocus();
      focused = GetFocus();
      Post(focused, WM_KEYDOWN, VK_RETURN);
    });
    EXPECT_EQ(focused, inTree ? Form2->DirList.Handle() : Form2->DriveList.Handle());
    EXPECT_EQ(Form1->Edit1.Text(), folder + "\\Vorlekv2.4");
  }
}

// Drive K: of the test prefix shows in the drive box, then loses its medium: choosing it
// cannot switch the tree, so the box goes back to the tree's drive and "&OK" writes the
// tree's folder.
TEST(FolderPicker, ADriveWithoutAMediumLeavesTheBoxOnTheTreesDrive) {
  const char* medium = "C:\\vorlek-bez-nosnika";
  CreateDirectoryA(medium, nullptr);
  ASSERT_NE(GetFileAttributesA("K:\\"), INVALID_FILE_ATTRIBUTES) << "no drive K: in the prefix";
  // Wine lists only the drives its services found when they started; defining the name
  // lists K: too.
  ASSERT_TRUE(DefineDosDeviceA(0, "K:", medium));
  struct Forget {
    ~Forget() { DefineDosDeviceA(DDD_REMOVE_DEFINITION, "K:", nullptr); }
  } forget;
  ASSERT_TRUE(GetLogicalDrives() & (1u << ('K' - 'A')));
  MakeForms();
  ASSERT_NE(GetFileAttributesA("K:\\"), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(RemoveDirectoryA(medium));  // the medium is taken out
  ASSERT_EQ(GetFileAttributesA("K:\\"), INVALID_FILE_ATTRIBUTES);
  const std::string folder = TempFolder("bez-nosnika");
  char boxDrive = 0;
  std::string boxText, opened;
  ShowAndDo([&] {
    // Checks that fail here must still end the showing.
    EXPECT_TRUE(Form2->DirList.SetDirectory(folder));
    HWND box = Form2->DriveList.Handle();
    EXPECT_NE(SendMessageA(box, CB_FINDSTRING, -1, reinterpret_cast<LPARAM>("k:")), CB_ERR);
    Form2->DriveList.SetFocus();
    SendMessageA(box, WM_CHAR, 'k', 0);  // the user picks K: in the box
    boxDrive = Form2->DriveList.Drive();
    boxText = classlib::WindowText(box);
    opened = Form2->DirList.Directory();
    PressOk();
  });
  const char treeDrive = static_cast<char>(std::tolower(static_cast<unsigned char>(folder[0])));
  EXPECT_EQ(boxDrive, treeDrive);
  EXPECT_EQ(boxText.substr(0, 2), std::string(1, treeDrive) + ":");
  EXPECT_EQ(opened, folder);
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
