// The product's initial settings and the search for its companion programs.
//
// TInstallSettings holds one field for every value of the settings key that is not written
// as a constant; kSettingsTable says, row by row in the order they are written, each value's
// name, type and source. The search walks a folder tree depth first, in the order the
// listings give their entries, and fills the program settings that are still empty: the
// first hit wins. Both need nothing of Windows: the listings come through Folders.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "rtl/os.h"

namespace installer {

// Every field is false, 0 or empty until SetDefaults gives it its default; the fields of the
// rows whose source is kInitial keep the value they have. The names are the value names.
struct TInstallSettings {
  bool Konf_SzybkiPodglad = false;
  int32_t Konf_SzybkiReakcja = 0;
  bool Konf_AutoHintPHP = false;
  bool Konf_AutoHintJS = false;
  bool Konf_AutoHintHTM = false;
  int32_t Konf_AutoHintTime = 0;
  std::string Konf_Slownik;
  // The folders of the server programs, ending in "\"; empty: not found.
  std::string Konf_Path_PHP;
  std::string Konf_Path_PERL;
  std::string Konf_Path_MYSQL;
  std::string Konf_Path_Wlasny1;
  std::string Konf_Path_Wlasny2;
  std::string Konf_Path_APACHE;
  // The full paths of the desktop programs; empty: not found.
  std::string Konf_D_Word;
  std::string Konf_D_Exel;
  std::string Konf_D_Notatnik;
  std::string Konf_D_Wordpad;
  std::string Konf_D_Calc;
  std::string Konf_D_Teleport;
  std::string Konf_D_GIF;
  std::string Konf_D_Photoshop;
  std::string Konf_D_XaraWeb;
  std::string Konf_Podglad;
  bool Konf_AutoAnaliza = false;
  bool Konf_AutoAnalizaG = false;
  bool Konf_Center = false;
  bool Konf_AutoRozwijanie = false;
  bool Konf_Rejestracja = false;
  bool Konf_Dodatki = false;
  bool Konf_Margines = false;
  bool Konf_Numer = false;
  bool Konf_NaWierzchu = false;
  bool Konf_AutoKorekta = false;
  bool Konf_AutoHint = false;
  bool Konf_UruchPrzeg = false;
  bool Konf_Katalog = false;
  bool Konf_Bar = false;
  bool Konf_Status = false;
  bool Konf_Panel1 = false;
  bool Konf_Kolorowac = false;
  bool Konf_AutoNawiasy = false;
  bool Konf_AutoCudzy = false;
  bool Konf_ZmieniacTyp = false;
  bool Konf_AutoZamykanie = false;
  bool Konf_NumerowacZero = false;
  bool Konf_AutoRozpoznanie = false;
  bool Konf_AutoKont = false;
  bool Konf_AktualMETA = false;
  int32_t Konf_Kodowanie = 0;
  int32_t Konf_Kursor = 0;
  int32_t Konf_TAB = 0;
  int32_t Konf_Odstep = 0;
  int32_t Konf_PrawyMargSize = 0;
  bool Konf_PrawyMargines = false;
  bool Konf_DwieSpacje = false;
  bool Konf_UruchPrzegWew = false;
  bool Konf_PokazCookies = false;
  bool Konf_POM_1 = false;
  bool Konf_POM_2 = false;
  bool Konf_POM_3 = false;
  bool Konf_POM_4 = false;
  bool Konf_POM_5 = false;
  bool Konf_POM_6 = false;
  bool Konf_POM_7 = false;
  bool Konf_POM_8 = false;
  bool Konf_POM_9 = false;
  bool Konf_POM_10 = false;
  bool Konf_POM_11 = false;
  bool Konf_POM_12 = false;
  bool Konf_POM_13 = false;
  bool Konf_POM_14 = false;
  bool Konf_POM_15 = false;
  bool Konf_NoweWersje = false;
  bool Konf_ZapisUNIX = false;
  std::string Konf_Czcionka;
  int32_t Konf_CzcionkaS = 0;
  std::string Konf_KodowanieLoad;
  std::string Konf_KodowanieSave;
};

// Booleans and integers are stored as REG_DWORD, strings as REG_SZ.
enum class SettingType { kBoolean, kInteger, kString };

// kDefault: the field, given its default by SetDefaults; kInitial: the field, left as it is;
// kFound: a program setting, emptied before the search; kFixed: a constant, with no field.
enum class SettingSource { kDefault, kInitial, kFound, kFixed };

struct SettingRow {
  const char* name;
  SettingType type;
  SettingSource source;
  // The row's field, the one of its type; none for a fixed row.
  bool TInstallSettings::*flag = nullptr;
  int32_t TInstallSettings::*number = nullptr;
  std::string TInstallSettings::*text = nullptr;
  // The default or the constant: booleans (0 or 1) and integers here, strings in literal.
  int32_t value = 0;
  const char* literal = "";
};

// The values of the settings key, in the order they are written.
extern const std::array<SettingRow, 86> kSettingsTable;

// What a boolean (0 or 1) or integer row writes.
int32_t NumberOf(const SettingRow& row, const TInstallSettings& settings);
// What a string row writes.
std::string TextOf(const SettingRow& row, const TInstallSettings& settings);

// Gives the kDefault fields their defaults and empties the program settings; the kInitial
// fields are not touched.
void SetDefaults(TInstallSettings& settings);

// One program the search looks for, by its file name in capitals.
struct ProgramRow {
  const char* fileName;
  std::string TInstallSettings::*setting;
};

// The server programs, whose folder is kept, and the desktop programs, whose full path is.
extern const std::array<ProgramRow, 4> kServerPrograms;
extern const std::array<ProgramRow, 9> kDesktopPrograms;

// What a hit stores: the folder that holds it, or that folder and the row's file name.
enum class Stores { kFolder, kFolderAndFileName };

// Where the search gets its listings: the system's folders, or a test's own.
class Folders {
 public:
  virtual ~Folders() = default;
  // Calls each for every entry of folder (ending in "\"), in the listing's order; a folder
  // that cannot be listed gives none. The walk lists the folders it enters from inside each.
  virtual void List(const std::string& folder,
                    const std::function<void(const rtl::os::FolderEntry&)>& each) = 0;
};

class SystemFolders final : public Folders {
 public:
  void List(const std::string& folder,
            const std::function<void(const rtl::os::FolderEntry&)>& each) override;
};

// Walks the whole tree below folder (ending in "\"), never stopping early: passes over the
// first entry of every listing unseen; enters the folders whose names hold no dot, calling
// entered with each one's path and its "\" before walking it, but no folder link; compares
// every other entry's name, its letters a to z in capitals, with the rows of table whose
// settings are still empty, and fills a matching row's setting as stores says.
void SearchPrograms(Folders& folders, const std::string& folder, std::span<const ProgramRow> table,
                    Stores stores, TInstallSettings& settings,
                    const std::function<void(const std::string&)>& entered);

}  // namespace installer
