#include "archive/MemberNames.h"

#include <gtest/gtest.h>

using namespace archive;

// A member name leaves its target with a ".." component or a ":" anywhere; a full output
// name may begin with a drive, but no later component may hold a ":".
TEST(MemberNames, DotDotComponentsAndColons) {
  struct Case {
    const char* name;
    bool parentStep, leaves, refusedOutput;
  } cases[] = {
      {"..", true, true, false},           {"..\\x", true, true, false},
      {"a\\..\\x", true, true, false},     {"a\\..", true, true, false},
      {"a..\\..b", false, false, false},   {".", false, false, false},
      {"...\\x", false, false, false},     {"C:\\x", false, true, false},
      {"C:x.txt", false, true, false},     {"p\\C:..\\x", false, true, true},
      {"C:\\p\\D:\\x", false, true, true}, {"b\\D:\\x", false, true, true},
      {"t/C:../w.txt", false, true, true}, {"f.txt:s", false, true, false},
      {"t\\f.txt:s", false, true, true},   {"folder:\\", false, true, false},
      {"sub\\COM1", false, true, true},    {"nul.txt", false, true, true},
      {"CON\\", false, true, true},        {"COM10\\x", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasParentStep(c.name), c.parentStep) << c.name;
    EXPECT_EQ(LeavesTargetFolder(c.name), c.leaves) << c.name;
    EXPECT_EQ(IsRefusedOutputName(c.name), c.refusedOutput) << c.name;
  }
}

// Names that Wine opens as devices, and those Windows reserves besides: COM0, LPT0 and the
// superscript digits of code page 1252 (bytes B9, B2, B3), whose bytes are letters in 1250.
TEST(MemberNames, DeviceNamesInAnyComponent) {
  for (const char* name :
       {"CON",        "prn",         "Aux",      "NUL",         "COM1",     "com9",
        "COM0",       "LPT1",        "lpt0",     "CONIN$",      "conout$",  "COM\xB9",
        "LPT\xB2",    "com\xB3.txt", "NUL.txt",  "COM1.txt.gz", "nul .txt", "NUL  ",
        "COM1  .txt", "NUL.",        "NUL:",     "CONOUT$.txt", "conout$ ", "sub\\COM1",
        "sub/COM1",   "NUL\\x.txt",  "a\\CON\\", "a\\b\\aux.c", "x/y\\prn."})
    EXPECT_TRUE(HasDeviceComponent(name)) << name;
  for (const char* name : {"", "ok.txt", " NUL", "NULL", "xNUL", "COM", "COM10", "LPT10", "COMa",
                           "COM\xB4", "CONX", "CONOUT", "CONOUT$x", "CON_.txt", "a\\COMX\\b",
                           "sub\\nul-file", "COM\xEF\xBC\x91" /* a fullwidth 1 in UTF-8 */})
    EXPECT_FALSE(HasDeviceComponent(name)) << name;
}
