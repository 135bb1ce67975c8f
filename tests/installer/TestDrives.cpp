/*
 * Checks the drive setup of the test run, compares program settings left by the search with where
 * the drive trees place the programs, and builds registry values in the byte form the ANSI
 * interface stores. Values on c: are checked against the file system; every other value is checked
 * against a fixed table.
 */
#include "tests/installer/TestDrives.h"

#include <gtest/gtest.h>

#include <map>

namespace wizardtest {
namespace {

// Name of the first entry the find yields below root, which must end in a backslash; empty when
// root holds nothing.
std::string FirstEntry(const std::string& root) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((root + "*.*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return {};
  FindClose(h);
  return found.cFileName;
}

// Where test-drives.sh puts the programs that are found; the others lie where the search
// never looks. c: is searched first, and may hold some of them.
const std::map<std::string, std::string> kOnTestDrives = {
    {"Konf_Path_PHP", "n:\\Serwer\\php\\"},
    {"Konf_Path_APACHE", "m:\\Serwery\\Apache\\"},
    {"Konf_Path_MYSQL", "m:\\Programy\\mysql\\bin\\"},
    {"Konf_Path_PERL", "m:\\Programy\\Perl\\"},
    {"Konf_D_Word", "m:\\Programy\\Office\\WINWORD.EXE"},
    {"Konf_D_Exel", "m:\\Programy\\Office\\EXCEL.EXE"},
    {"Konf_D_Photoshop", "n:\\Serwer\\Pliki\\PHOTOSHP.EXE"},
};

}  // namespace

void ExpectTestDrives() {
  ASSERT_EQ(GetDriveTypeA("m:\\"), static_cast<UINT>(DRIVE_FIXED)) << "scripts/test maps m:";
  ASSERT_EQ(GetDriveTypeA("n:\\"), static_cast<UINT>(DRIVE_REMOTE));
  ASSERT_EQ(GetDriveTypeA("o:\\"), static_cast<UINT>(DRIVE_REMOVABLE));
  ASSERT_EQ(GetDriveTypeA("p:\\"), static_cast<UINT>(DRIVE_CDROM));
  // Wine lists a folder sorted by name: the trees rely on it.
  ASSERT_EQ(FirstEntry("m:\\"), "APACHE.EXE");
}

void ExpectFound(const std::string& name, const std::string& value) {
  // The prefix test is case-sensitive: only values starting with lower-case "c:\" take this
  // branch.
  if (value.rfind("c:\\", 0) == 0) {
    std::string file = value;
    // A Konf_Path_ setting names a folder, so the file is the name after the 10-character prefix
    // plus ".EXE": Konf_Path_PHP with "c:\php\" looks for "c:\php\PHP.EXE".
    if (name.rfind("Konf_Path_", 0) == 0) file += name.substr(10) + ".EXE";
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(file.c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name << ": " << value;
    FindClose(h);
    // The found name, upper-cased in place, must equal the path's last part, so the value has to
    // spell the file in upper case.
    EXPECT_EQ(CharUpperA(found.cFileName), file.substr(file.rfind('\\') + 1)) << name;
    return;
  }
  auto it = kOnTestDrives.find(name);
  // A name missing from the table must be empty.
  EXPECT_EQ(value, it == kOnTestDrives.end() ? "" : it->second) << name;
}

classlib::testing::RegData Text(const std::string& text) { return {REG_SZ, text + '\0'}; }

classlib::testing::RegData Dword(DWORD value) {
  // The four bytes of value in memory order.
  return {REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
}

size_t ValueCount(HKEY root, const std::string& key) {
  size_t n = 0;
  for (const auto& [entry, data] : classlib::testing::ReadTree(root, key))
    n += entry.first.empty() && entry.second.has_value();
  return n;
}

}  // namespace wizardtest
