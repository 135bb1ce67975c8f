#include "rtl/Strings.h"

#include <gtest/gtest.h>

TEST(Strings, CaseTouchesAsciiLettersOnly) {
  // ą ż Ł in code page 1250 stay as they are.
  EXPECT_EQ(rtl::UpperCase("c:\\program files\\\xb9\xbf\xa3 z"),
            "C:\\PROGRAM FILES\\\xb9\xbf\xa3 Z");
  EXPECT_EQ(rtl::LowerCase("PHP3 \xa5\xaf"), "php3 \xa5\xaf");
}

TEST(Strings, PathParts) {
  struct Case {
    const char *path, *folder, *name, *ext;
  } cases[] = {
      {"C:\\Vorlek\\Vorlek.exe", "C:\\Vorlek\\", "Vorlek.exe", ".exe"},
      {"C:Vorlek.exe", "C:", "Vorlek.exe", ".exe"},
      {"Vorlek", "", "Vorlek", ""},
      {"a.b\\Vorlek", "a.b\\", "Vorlek", ""},  // a dot before the last "\" is no extension
      {"Vorlek.x.LNK", "", "Vorlek.x.LNK", ".LNK"},
      {"C:\\", "C:\\", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rtl::ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(rtl::ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(rtl::ExtractFileExt(c.path), c.ext) << c.path;
  }
}
