#include "tests/installer/TestDrives.h"

#include <gtest/gtest.h>

namespace wizardtest {
namespace {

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
    {"Konf_Path_PHP", "e:\\Serwer\\php\\"},
    {"Konf_Path_APACHE", "d:\\Serwery\\Apache\\"},
    {"Konf_Path_MYSQL", "d:\\Programy\\mysql\\bin\\"},
    {"Konf_Path_PERL", "d:\\Programy\\Perl\\"},
    {"Konf_D_Word", "d:\\Programy\\Office\\WINWORD.EXE"},
    {"Konf_D_Exel", "d:\\Programy\\Office\\EXCEL.EXE"},
    {"Konf_D_Photoshop", "e:\\Serwer\\Pliki\\PHOTOSHP.EXE"},
};

}  // namespace

void ExpectTestDrives() {
  ASSERT_EQ(GetDriveTypeA("d:\\"), static_cast<UINT>(DRIVE_FIXED)) << "scripts/test maps d:";
  ASSERT_EQ(GetDriveTypeA("e:\\"), static_cast<UINT>(DRIVE_REMOTE));
  ASSERT_EQ(GetDriveTypeA("f:\\"), static_cast<UINT>(DRIVE_REMOVABLE));
  ASSERT_EQ(GetDriveTypeA("g:\\"), static_cast<UINT>(DRIVE_CDROM));
  // Wine lists a folder sorted by name: the trees rely on it.
  ASSERT_EQ(FirstEntry("d:\\"), "APACHE.EXE");
}

void ExpectFound(const std::string& name, const std::string& value) {
  if (value.rfind("c:\\", 0) == 0) {
    std::string file = value;
    if (name.rfind("Konf_Path_", 0) == 0) file += name.substr(10) + ".EXE";
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(file.c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name << ": " << value;
    FindClose(h);
    EXPECT_EQ(CharUpperA(found.cFileName), file.substr(file.rfind('\\') + 1)) << name;
    return;
  }
  auto it = kOnTestDrives.find(name);
  EXPECT_EQ(value, it == kOnTestDrives.end() ? "" : it->second) << name;
}

RegValue Text(const std::string& text) { return {REG_SZ, text + '\0'}; }

RegValue Dword(DWORD value) {
  return {REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
}

std::map<std::string, RegValue> ValuesOf(HKEY root, const std::string& key) {
  std::map<std::string, RegValue> all;
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return all;
  for (DWORD i = 0;; ++i) {
    char name[256];
    BYTE data[1024];
    DWORD n = sizeof name, size = sizeof data, type = 0;
    if (RegEnumValueA(k, i, name, &n, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    all[std::string(name, n)] = {type, std::string(reinterpret_cast<char*>(data), size)};
  }
  RegCloseKey(k);
  return all;
}

}  // namespace wizardtest
