#include "rtl/Format.h"

#include <gtest/gtest.h>

#include "rtl/os.h"

TEST(Format, KilobytePatternRoundsHalfUpAndGroupsByThrees) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1617170944 / 1024.0, "1 579 269 KB"},  // 1579268.5: the half goes up
      {1048576 / 1024.0, "1 024 KB"},
      {0, " KB"},  // optional places only: no digits at all
      {0.49, " KB"},
      {0.5, "1 KB"},
      {999.4, "999 KB"},
      {1000, "1 000 KB"},
      {123456789012.0, "123 456 789 012 KB"},
      {-1234.4, "-1 234 KB"},
      {-0.5, "-1 KB"},
      {-0.4, " KB"},  // rounds to zero: no sign without digits
  };
  for (const Case& c : cases) EXPECT_EQ(rtl::FormatFloat("#,### KB", c.value, " "), c.text);
  EXPECT_EQ(rtl::FormatFloat("#,### KB", 1234567, ""), "1234567 KB");
  EXPECT_EQ(rtl::FormatFloat("000", 7, ","), "007");
  EXPECT_EQ(rtl::FormatFloat("#,##0 KB", 0, ","), "0 KB");
}

TEST(Format, DefaultSeparatorIsTheLocales) {
  std::string sep = rtl::os::ThousandSeparator();
  EXPECT_EQ(rtl::FormatFloat("#,### KB", 1024), "1" + sep + "024 KB");
#ifdef _WIN32
  EXPECT_FALSE(sep.empty());  // every Windows locale groups thousands
#endif
}
