/*
 * Runs the file and folder calls inside a scratch folder, reading each raised I/O code back as a
 * number, and on Windows checks drive size and free space by drive number.
 */
#include "rtl/Files.h"

#include <gtest/gtest.h>

#include "rtl/SysUtils.h"
#include "tests/support/ScratchFolder.h"

using testsupport::ScratchFolder;

namespace {

// Returns the EInOutError's code, or 0 when the action raised nothing; other exceptions pass
// through.
template <class F>
uint32_t IoResult(F action) {
  try {
    action();
  } catch (const rtl::EInOutError& e) {
    return e.ErrorCode();
  }
  return 0;
}

}  // namespace

TEST(Files, ExistenceDeletionAndFolders) {
  ScratchFolder scratch;
  scratch.WriteFile("f.txt", "x");
  EXPECT_TRUE(rtl::FileExists("f.txt"));
  EXPECT_FALSE(rtl::FileExists("g.txt"));
  EXPECT_FALSE(rtl::FileExists(""));

  EXPECT_EQ(IoResult([] { rtl::MakeFolder("d"); }), 0u);
  EXPECT_FALSE(rtl::FileExists("d"));  // a folder is no file
  EXPECT_NE(IoResult([] { rtl::MakeFolder("d"); }), 0u);
  // 3: the parent "x" does not exist.
  EXPECT_EQ(IoResult([] { rtl::MakeFolder("x\\y"); }), 3u);  // one level only

  scratch.WriteFile("d\\in.txt", "x");
  EXPECT_NE(IoResult([] { rtl::RemoveFolder("d\\"); }), 0u);  // not empty
  EXPECT_EQ(IoResult([] { rtl::EraseFile("d\\in.txt"); }), 0u);
  EXPECT_EQ(IoResult([] { rtl::RemoveFolder("d\\"); }), 0u);
  EXPECT_FALSE(scratch.Exists("d"));

  EXPECT_EQ(IoResult([] { rtl::EraseFile("f.txt"); }), 0u);
  // 2 on the second erase: the file is already gone.
  EXPECT_EQ(IoResult([] { rtl::EraseFile("f.txt"); }), 2u);
  EXPECT_EQ(IoResult([] { rtl::RemoveFolder("d"); }), 2u);
}

#ifdef _WIN32
#include <windows.h>

#include "rtl/os.h"

TEST(Drives, SizeAndFreeByDriveNumber) {
  int64_t size = rtl::os::DiskSize(3), free = rtl::os::DiskFree(3);
  EXPECT_GT(size, 0);
  EXPECT_GE(free, 0);
  EXPECT_LE(free, size);
  // Numbers outside 1 to 26 answer -1.
  for (int n : {-1, 0, 27}) {
    EXPECT_EQ(rtl::os::DiskSize(n), -1) << n;
    EXPECT_EQ(rtl::os::DiskFree(n), -1) << n;
  }
  DWORD present = GetLogicalDrives();
  // Checks only the first letter whose bit is clear; n = 1 is A:, so drive 3 above is C:.
  for (int n = 1; n <= 26; ++n) {
    if (present & (1u << (n - 1))) continue;
    EXPECT_EQ(rtl::os::DiskSize(n), -1) << n;  // a letter with no drive behind it
    break;
  }
}
#endif
