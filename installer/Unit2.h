// The folder picker: a folder tree over a drive box. "&OK" writes the folder open in the
// tree, with the product's subfolder appended, into the wizard's folder edit; "&Anuluj",
// Esc and the close box change nothing. The picker never creates or tests a folder.
//
// One instance, made at the program's start, kept hidden between showings, so each
// showing opens on the folder where the last one ended.
#pragma once

#include "classlib/Forms.h"

namespace installer {

class TForm2 : public classlib::TForm {
 public:
  TForm2();

  void BitBtn1Click(classlib::TComponent* sender);
  void BitBtn2Click(classlib::TComponent* sender);

  classlib::TDirectoryListBox DirList;
  classlib::TPanel Panel1;
  classlib::TBitBtn BitBtn1;
  classlib::TBitBtn BitBtn2;
  classlib::TPanel Panel2;
  classlib::TDriveComboBox DriveList;
};

extern TForm2* Form2;

}  // namespace installer
