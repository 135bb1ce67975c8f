/*
 * Checks that UntypedFile and ChangeFolderResult report plain I/O results. Calls on an object that
 * was never opened give kIoFileNotOpen, missing files and folders give the system's codes, and
 * reads, seeks, sizes and truncating writes work on files in a scratch folder.
 */
#include "rtl/UntypedFile.h"

#include <gtest/gtest.h>

#include "rtl/FolderChange.h"
#include "rtl/SysUtils.h"
#include "tests/support/ScratchFolder.h"

using testsupport::ScratchFolder;

TEST(UntypedFile, ReadsRecordsAndReportsIoResults) {
  ScratchFolder scratch;
  scratch.WriteFile("f.bin", "0123456789");
  rtl::UntypedFile f;
  uint32_t got = 0;
  char buffer[16];
  EXPECT_EQ(f.BlockRead(buffer, 4, got), rtl::kIoFileNotOpen);
  EXPECT_EQ(f.Close(), rtl::kIoFileNotOpen);
  EXPECT_EQ(f.Reset("absent.bin"), rtl::os::kFileNotFound);
  ASSERT_EQ(f.Reset("f.bin"), 0u);
  int64_t size = 0;
  EXPECT_EQ(f.FileSize(size), 0u);
  EXPECT_EQ(size, 10);
  ASSERT_EQ(f.Seek(6), 0u);
  // Asking for 16 bytes from position 6 of a 10-byte file gives the last 4 bytes with result 0,
  // because a short read is no error.
  ASSERT_EQ(f.BlockRead(buffer, sizeof buffer, got), 0u);
  EXPECT_EQ(std::string(buffer, got), "6789");
  EXPECT_EQ(f.Close(), 0u);
  EXPECT_FALSE(f.IsOpen());
}

TEST(UntypedFile, RewriteTruncatesAndWritesBlocks) {
  ScratchFolder scratch;
  scratch.WriteFile("f.bin", "a longer old content");
  rtl::UntypedFile f;
  // put starts at 7 to show that BlockWrite clears it even when the call fails.
  uint32_t put = 7;
  EXPECT_EQ(f.BlockWrite("x", 1, put), rtl::kIoFileNotOpen);
  EXPECT_EQ(put, 0u);
  EXPECT_EQ(f.Rewrite("absent\\f.bin"), rtl::os::kPathNotFound);
  ASSERT_EQ(f.Rewrite("f.bin"), 0u);
  ASSERT_EQ(f.BlockWrite("new", 3, put), 0u);
  EXPECT_EQ(put, 3u);
  // The second block follows the first, and Rewrite dropped the longer old content, so the file
  // ends as "newer".
  ASSERT_EQ(f.BlockWrite("er", 2, put), 0u);
  EXPECT_EQ(f.Close(), 0u);
  EXPECT_EQ(scratch.ReadFile("f.bin"), "newer");
}

TEST(FolderChange, ReturnsTheIoResult) {
  ScratchFolder scratch;
  scratch.WriteFile("sub\\f.txt", "x");
  // An empty name gives path not found rather than success.
  EXPECT_EQ(rtl::ChangeFolderResult(""), rtl::os::kPathNotFound);
  EXPECT_EQ(rtl::ChangeFolderResult("absent\\deeper"), rtl::os::kPathNotFound);
  // Only a nonzero result is checked when the name is a file rather than a folder.
  EXPECT_NE(rtl::ChangeFolderResult("sub\\f.txt"), 0u);
  EXPECT_EQ(rtl::ChangeFolderResult("sub"), 0u);
}
