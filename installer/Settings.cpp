/*
 * Defines the row table describing each value of the settings key, the two program tables, and the
 * code that reads, defaults and fills TInstallSettings through them. Each row built here holds at
 * most one member pointer, so NumberOf, TextOf and SetDefaults reach a field without naming it,
 * while a fixed row yields its own constant. SearchPrograms fills only settings that are still
 * empty, so SetDefaults, which writes "" into each kFound setting, decides whether earlier values
 * survive the walk.
 */
#include "installer/Settings.h"

namespace installer {
namespace {

using S = TInstallSettings;
using enum SettingSource;

// The default goes into value as 0 or 1, the slot NumberOf falls back to; only flag is set, so
// number and text stay null and readers take the boolean branch.
constexpr SettingRow Flag(const char* name, bool S::*field, bool value, SettingSource source) {
  return {.name = name,
          .type = SettingType::kBoolean,
          .source = source,
          .flag = field,
          .value = value ? 1 : 0};
}
constexpr SettingRow Number(const char* name, int32_t S::*field, int32_t value,
                            SettingSource source) {
  return {.name = name,
          .type = SettingType::kInteger,
          .source = source,
          .number = field,
          .value = value};
}
// A string default lives in literal while value stays 0; text is the only pointer set.
constexpr SettingRow Text(const char* name, std::string S::*field, const char* value,
                          SettingSource source) {
  return {.name = name,
          .type = SettingType::kString,
          .source = source,
          .text = field,
          .literal = value};
}
// No pointer is set, so NumberOf and TextOf return the constant and SetDefaults skips the row by
// its kFixed source.
constexpr SettingRow FixedFlag(const char* name, bool value) {
  return {.name = name, .type = SettingType::kBoolean, .source = kFixed, .value = value ? 1 : 0};
}
constexpr SettingRow FixedNumber(const char* name, int32_t value) {
  return {.name = name, .type = SettingType::kInteger, .source = kFixed, .value = value};
}
constexpr SettingRow FixedText(const char* name, const char* value) {
  return {.name = name, .type = SettingType::kString, .source = kFixed, .literal = value};
}

// A value named after its field.
#define FLAG(field, value, source) Flag(#field, &S::field, value, source)
// The # operator turns the field name into the row's name: NUMBER(Konf_TAB, 8, kDefault) writes a
// value named "Konf_TAB", so renaming a field renames the stored value too.
#define NUMBER(field, value, source) Number(#field, &S::field, value, source)
#define TEXT(field, value, source) Text(#field, &S::field, value, source)

}  // namespace

// The size 86 appears here and in the header and must equal the row count: an extra row does not
// compile, and a missing one would leave trailing rows value-initialized with a null name. The
// kFound rows hold "" because SetDefaults copies that literal into them.
const std::array<SettingRow, 86> kSettingsTable = {
    FLAG(Konf_SzybkiPodglad, false, kDefault),
    NUMBER(Konf_SzybkiReakcja, 1000, kDefault),
    FLAG(Konf_AutoHintPHP, true, kDefault),
    FLAG(Konf_AutoHintJS, true, kDefault),
    FLAG(Konf_AutoHintHTM, true, kDefault),
    NUMBER(Konf_AutoHintTime, 600, kDefault),
    // Relative to the product's folder.
    TEXT(Konf_Slownik, "DATA\\DATA-PL.DAT", kDefault),
    TEXT(Konf_Path_PHP, "", kFound),
    TEXT(Konf_Path_PERL, "", kFound),
    TEXT(Konf_Path_MYSQL, "", kFound),
    TEXT(Konf_Path_Wlasny1, "", kInitial),
    TEXT(Konf_Path_Wlasny2, "", kInitial),
    TEXT(Konf_Path_APACHE, "", kFound),
    TEXT(Konf_D_Word, "", kFound),
    TEXT(Konf_D_Exel, "", kFound),
    TEXT(Konf_D_Notatnik, "", kFound),
    TEXT(Konf_D_Wordpad, "", kFound),
    TEXT(Konf_D_Calc, "", kFound),
    TEXT(Konf_D_Teleport, "", kFound),
    TEXT(Konf_D_GIF, "", kFound),
    TEXT(Konf_D_Photoshop, "", kFound),
    TEXT(Konf_D_XaraWeb, "", kFound),
    TEXT(Konf_Podglad, "%s", kDefault),
    FLAG(Konf_AutoAnaliza, true, kDefault),
    FLAG(Konf_AutoAnalizaG, true, kDefault),
    FLAG(Konf_Center, true, kDefault),
    FLAG(Konf_AutoRozwijanie, true, kDefault),
    FLAG(Konf_Rejestracja, false, kInitial),
    FLAG(Konf_Dodatki, true, kDefault),
    FLAG(Konf_Margines, true, kDefault),
    FLAG(Konf_Numer, true, kDefault),
    FLAG(Konf_NaWierzchu, false, kDefault),
    FLAG(Konf_AutoKorekta, true, kDefault),
    FLAG(Konf_AutoHint, true, kDefault),
    FLAG(Konf_UruchPrzeg, false, kDefault),
    FLAG(Konf_Katalog, true, kDefault),
    FLAG(Konf_Bar, true, kDefault),
    FLAG(Konf_Status, true, kDefault),
    FLAG(Konf_Panel1, true, kDefault),
    FLAG(Konf_Kolorowac, true, kDefault),
    FLAG(Konf_AutoNawiasy, true, kDefault),
    FLAG(Konf_AutoCudzy, true, kDefault),
    FLAG(Konf_ZmieniacTyp, true, kDefault),
    FLAG(Konf_AutoZamykanie, true, kDefault),
    FLAG(Konf_NumerowacZero, false, kDefault),
    FLAG(Konf_AutoRozpoznanie, false, kInitial),
    FLAG(Konf_AutoKont, true, kDefault),
    FLAG(Konf_AktualMETA, false, kDefault),
    NUMBER(Konf_Kodowanie, 1, kDefault),
    NUMBER(Konf_Kursor, 1, kDefault),
    NUMBER(Konf_TAB, 8, kDefault),
    NUMBER(Konf_Odstep, 1, kDefault),
    NUMBER(Konf_PrawyMargSize, 80, kDefault),
    FLAG(Konf_PrawyMargines, false, kDefault),
    FLAG(Konf_DwieSpacje, true, kDefault),
    FLAG(Konf_UruchPrzegWew, true, kDefault),
    FLAG(Konf_PokazCookies, true, kDefault),
    // "Konf_POM_" and the field's number, 1 to 15.
    FLAG(Konf_POM_1, true, kDefault),
    FLAG(Konf_POM_2, true, kDefault),
    FLAG(Konf_POM_3, true, kDefault),
    FLAG(Konf_POM_4, false, kInitial),
    FLAG(Konf_POM_5, false, kInitial),
    FLAG(Konf_POM_6, false, kInitial),
    FLAG(Konf_POM_7, false, kInitial),
    FLAG(Konf_POM_8, false, kInitial),
    FLAG(Konf_POM_9, true, kDefault),
    FLAG(Konf_POM_10, false, kInitial),
    FLAG(Konf_POM_11, true, kDefault),
    FLAG(Konf_POM_12, false, kInitial),
    FLAG(Konf_POM_13, true, kDefault),
    FLAG(Konf_POM_14, true, kDefault),
    FLAG(Konf_POM_15, false, kInitial),
    FixedText("Muzyka", ""),
    FixedNumber("Konf_Left", 10),
    FixedNumber("Konf_Top", 10),
    FixedNumber("Konf_Width", 999),
    FixedNumber("Konf_Height", 999),
    FixedFlag("Konf_P1_Maximized", true),
    FixedFlag("Konf_P2_Maximized", true),
    FixedFlag("Konf_P3_Maximized", true),
    FLAG(Konf_NoweWersje, true, kDefault),
    FLAG(Konf_ZapisUNIX, false, kDefault),
    TEXT(Konf_Czcionka, "Fixedsys", kDefault),
    NUMBER(Konf_CzcionkaS, 10, kDefault),
    TEXT(Konf_KodowanieLoad, "", kDefault),
    TEXT(Konf_KodowanieSave, "", kDefault),
};

#undef FLAG
#undef NUMBER
#undef TEXT

// File names are in capitals because SearchPrograms raises only the entry's name before comparing;
// a lower-case letter here could never match.
const std::array<ProgramRow, 4> kServerPrograms = {{
    {"PHP.EXE", &S::Konf_Path_PHP},
    {"APACHE.EXE", &S::Konf_Path_APACHE},
    {"MYSQL.EXE", &S::Konf_Path_MYSQL},
    {"PERL.EXE", &S::Konf_Path_PERL},
}};

const std::array<ProgramRow, 9> kDesktopPrograms = {{
    {"NOTEPAD.EXE", &S::Konf_D_Notatnik},
    {"WINWORD.EXE", &S::Konf_D_Word},
    {"EXCEL.EXE", &S::Konf_D_Exel},
    {"WORDPAD.EXE", &S::Konf_D_Wordpad},
    {"GA_MAIN.EXE", &S::Konf_D_GIF},
    {"PHOTOSHP.EXE", &S::Konf_D_Photoshop},
    {"CALC.EXE", &S::Konf_D_Calc},
    {"PRO.EXE", &S::Konf_D_Teleport},
    {"WEBSTYLE.EXE", &S::Konf_D_XaraWeb},
}};

// The branch follows the pointer that is set: a boolean field gives 1 or 0, an integer field its
// value, a fixed row its constant; a string row, having neither pointer, also falls through to
// value, which is 0.
int32_t NumberOf(const SettingRow& row, const TInstallSettings& settings) {
  if (row.flag) return settings.*row.flag ? 1 : 0;
  if (row.number) return settings.*row.number;
  return row.value;
}

std::string TextOf(const SettingRow& row, const TInstallSettings& settings) {
  return row.text ? settings.*row.text : std::string(row.literal);
}

// Rows of kInitial and kFixed are skipped; every other field is overwritten whatever it held, so
// Konf_SzybkiPodglad set true returns to false and Konf_TAB becomes 8.
void SetDefaults(TInstallSettings& settings) {
  for (const SettingRow& row : kSettingsTable) {
    if (row.source != kDefault && row.source != kFound) continue;
    if (row.flag) settings.*row.flag = row.value != 0;
    if (row.number) settings.*row.number = row.value;
    if (row.text) settings.*row.text = row.literal;
  }
}

// The same entry object is passed for every call, so a callback must copy anything it keeps beyond
// the call.
void SystemFolders::List(const std::string& folder,
                         const std::function<void(const rtl::os::FolderEntry&)>& each) {
  rtl::os::FolderListing listing(folder);
  for (rtl::os::FolderEntry entry; listing.Next(entry);) each(entry);
}

void SearchPrograms(Folders& folders, const std::string& folder, std::span<const ProgramRow> table,
                    Stores stores, TInstallSettings& settings,
                    const std::function<void(const std::string&)>& entered) {
  // first and upper belong to this call, so each level of the recursion skips the first entry of
  // its own listing.
  bool first = true;
  std::string upper;
  folders.List(folder, [&](const rtl::os::FolderEntry& entry) {
    // In a sub-folder the listing begins with the folder itself; in a drive's root this
    // passes over a real entry, which is so neither compared nor entered.
    if (first) {
      first = false;
      return;
    }
    const uint32_t attributes = entry.attributes;
    // A folder whose name has a dot is not entered and falls through to the name comparison, which
    // keeps ".." from being walked and lets a folder named NOTEPAD.EXE count as a hit.
    if ((attributes & rtl::os::kAttrDirectory) && entry.name.find('.') == std::string::npos) {
      // A folder link may lead back up the tree: the walk would go round until the path
      // grew too long.
      if (attributes & rtl::os::kAttrReparsePoint) return;
      // The trailing "\" keeps paths in the form List and the stored settings expect: "c:\" and
      // "bin" give "c:\bin\".
      const std::string inner = folder + entry.name + "\\";
      // Reported before the walk, so a folder that then cannot be listed is still reported.
      entered(inner);
      SearchPrograms(folders, inner, table, stores, settings, entered);
      return;
    }
    // Only a to z are raised; any other byte must equal the table's exactly.
    upper = entry.name;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Every row is tried, and a filled setting is never replaced, so the first hit in walk order
    // wins while the walk runs on to the end; with Stores::kFolder the setting gets the folder,
    // e.g. "c:\bin\", otherwise the folder plus the row's name.
    for (const ProgramRow& row : table) {
      std::string& setting = settings.*row.setting;
      if (setting.empty() && upper == row.fileName)
        setting = stores == Stores::kFolder ? folder : folder + row.fileName;
    }
  });
}

}  // namespace installer
