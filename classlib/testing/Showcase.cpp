// A form with every control, for looking at: started with a number of milliseconds, it
// closes itself after that long.
#include <cstdlib>

#include "classlib/Application.h"
#include "classlib/Forms.h"
#include "classlib/Timer.h"

using namespace classlib;

namespace {

class TShowcase : public TForm {
 public:
  // Members are constructed in declaration order before this body runs, so the pointers set here
  // refer to built controls. Likewise each parent, GroupBox1 and Panel1, is declared ahead of the
  // controls placed in it.
  TShowcase()
      : TForm({.caption = "Instalacja: Vorlek v2.5",
               .clientWidth = 487,
               .clientHeight = 300,
               .position = TPosition::kDesigned,
               .borderStyle = TBorderStyle::kDialog}) {
    BitBtn1.OnClick = Handler(this, &TShowcase::BitBtn1Click);
    Label2.FocusControl = &Edit1;
    DriveList.DirList = &DirList;
    // Closer is made disabled with 5000 ms; only WinMain turns it on, so without a positive
    // argument the form stays until it is closed.
    Closer.OnTimer = [this](TComponent*) { Close(); };
  }

  // The default button closes the form, the same as the timer does.
  void BitBtn1Click(TComponent*) { Close(); }

  TImage Image1{this, {.left = 4, .top = 8, .width = 81, .height = 169, .picture = "PICTURE"}};
  TMemo Memo1{this,
              {.left = 96,
               .top = 40,
               .width = 180,
               .height = 60,
               .readOnly = true,
               .scrollBars = TScrollStyle::kVertical,
               .lines = {"Vorlek v2.5", "===========", "Edytor stron HTML."}}};
  // Label1 and Label6 show the same transparent caption at (256, 0) and (259, 1) in two colours,
  // so the two texts overlap with a small offset.
  TLabel Label1{this,
                {.left = 256,
                 .top = 0,
                 .caption = "Vorlek v2.5",
                 .font = {.height = 32, .style = fsBold | fsItalic, .color = 15630978},
                 .transparent = true}};
  TLabel Label6{this,
                {.left = 259,
                 .top = 1,
                 .caption = "Vorlek v2.5",
                 .font = {.height = 32, .style = fsBold | fsItalic, .color = clNavy},
                 .transparent = true}};
  TBitBtn BitBtn1{this,
                  {.left = 400,
                   .top = 264,
                   .width = 80,
                   .height = 25,
                   .caption = "&Dalej",
                   .isDefault = true,
                   .glyph = "GLYPH"}};
  // The cancel button is present but starts disabled.
  TBitBtn BitBtn2{this,
                  {.left = 312,
                   .top = 264,
                   .width = 80,
                   .height = 25,
                   .caption = "&Anuluj",
                   .enabled = false,
                   .isCancel = true,
                   .glyph = "GLYPH"}};
  TGroupBox GroupBox1{
      this, {.left = 96, .top = 104, .width = 200, .height = 97, .caption = " Instalacja: "}};
  TLabel Label2{&GroupBox1, {.left = 8, .top = 20, .caption = "&Katalog:"}};
  TEdit Edit1{&GroupBox1,
              {.left = 56, .top = 16, .width = 105, .height = 21, .caption = "C:\\Vorlekv2.5"}};
  TBitBtn BitBtn3{&GroupBox1,
                  {.left = 166, .top = 16, .width = 25, .height = 21, .glyph = "GLYPH"}};
  TLabel Status{&GroupBox1,
                {.left = 8,
                 .top = 48,
                 .width = 180,
                 .caption = "Kopiowanie plik\xf3w...",
                 .font = {.style = fsBold},
                 .autoSize = false}};
  TLabel Label5{&GroupBox1,
                {.left = 8,
                 .top = 68,
                 .width = 180,
                 .caption = "C:\\Vorlekv2.5\\Data\\",
                 .enabled = false,
                 .autoSize = false}};
  TPanel Panel1{this, {.left = 300, .top = 40, .width = 180, .height = 160}};
  TDirectoryListBox DirList{&Panel1, {.left = 4, .top = 4, .width = 172, .height = 120}};
  TDriveComboBox DriveList{&Panel1, {.left = 4, .top = 130, .width = 172, .height = 19}};
  TLabel Label3{this,
                {.left = 96,
                 .top = 206,
                 .caption = "Instalacja zako\xf1"
                            "czy\xb3"
                            "a si\xea sukcesem!",
                 .font = {.height = 13, .style = fsBold}}};
  TBevel Bevel1{this, {.left = 96, .top = 228, .width = 384, .height = 2}};
  TLabel Label4{this,
                {.left = 8,
                 .top = 270,
                 .caption = "http://www.vorlek.pl",
                 .font = {.style = fsUnderline, .color = clBlue},
                 .cursor = TCursor::kHand}};
  TTimer Closer{this, {.interval = 5000, .enabled = false}};
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR args, int) {
  Application.Initialize(TApplication::Com::kSingleThreaded);
  Application.SetTitle("Instalator");
  TShowcase* form = nullptr;
  Application.CreateForm(form);
  // args is the command line after the program name and atoi reads its leading number: "1500"
  // closes the form after 1.5 seconds, while no argument, text, 0 or a negative number leaves the
  // timer off.
  if (int ms = std::atoi(args); ms > 0) {
    form->Closer.SetInterval(static_cast<UINT>(ms));
    form->Closer.SetEnabled(true);
  }
  Application.Run();
  return 0;
}
