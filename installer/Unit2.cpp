/*
 * Lays out the folder picker and wires its buttons: the tree fills the top, the drive box sits in
 * the panel beneath it, and the bottom panel holds Anuluj and OK. OK takes the folder open in the
 * tree, passes it through PickedFolder and writes the result into Form1's Edit1 before closing,
 * while Anuluj only closes. Form1 must already exist when OK is clicked.
 */
#include "installer/Unit2.h"

#include "installer/MGlowny.h"

namespace installer {

using namespace classlib;

TForm2* Form2 = nullptr;

namespace {

constexpr const char* kProductFolder = "Vorlekv2.4";

// The product's subfolder appended, unless the path names it already (case-sensitive).
std::string PickedFolder(std::string folder) {
  // Any occurrence counts, so "D:\Vorlekv2.4\dalej" stays as it is, while "D:\VORLEKV2.4" gains
  // the subfolder.
  if (folder.find(kProductFolder) == std::string::npos) {
    // A separator is added only when missing: "C:\" becomes "C:\Vorlekv2.4" and "C:\Programy"
    // becomes "C:\Programy\Vorlekv2.4".
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += '\\';
    folder += kProductFolder;
  }
  return folder;
}

}  // namespace

TForm2::TForm2()
    : TForm({.caption = "Katalog...",
             .clientWidth = 250,
             .clientHeight = 308,
             .position = TPosition::kScreenCenter,
             .borderStyle = TBorderStyle::kDialog,
             .stayOnTop = true,
             .color = clBtnFace,
             .font = {.name = "MS Sans Serif", .height = 11}}),
      DirList(this, {.left = 0, .top = 0, .width = 250, .height = 240, .tabOrder = 0,
                     .itemHeight = 16}),
      Panel1(this, {.left = 0, .top = 267, .width = 250, .height = 41, .tabOrder = 1}),
      BitBtn1(&Panel1, {.left = 32,
                        .top = 8,
                        .width = 75,
                        .height = 25,
                        .caption = "&Anuluj",
                        .tabOrder = 0,
                        .isCancel = true,
                        .glyph = "CANCEL"}),
      BitBtn2(&Panel1, {.left = 136,
                        .top = 8,
                        .width = 75,
                        .height = 25,
                        .caption = "&OK",
                        .tabOrder = 1,
                        .isDefault = true,
                        .glyph = "OK"}),
      Panel2(this, {.left = 0, .top = 240, .width = 250, .height = 27, .tabOrder = 2}),
      DriveList(&Panel2, {.left = 8, .top = 6, .width = 241, .height = 19, .tabOrder = 0}) {
  // Links the box to the tree, so that a drive chosen in the box reaches the tree.
  DriveList.DirList = &DirList;
  BitBtn1.OnClick = Handler(this, &TForm2::BitBtn1Click);
  BitBtn2.OnClick = Handler(this, &TForm2::BitBtn2Click);
}

void TForm2::BitBtn1Click(TComponent*) { Close(); }

void TForm2::BitBtn2Click(TComponent*) {
  Form1->Edit1.SetText(PickedFolder(DirList.Directory()));
  Close();
}

}  // namespace installer
