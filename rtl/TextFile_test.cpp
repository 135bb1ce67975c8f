#include "rtl/TextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "rtl/SysUtils.h"
#include "tests/support/ScratchFolder.h"

using rtl::EInOutError;
using rtl::TextFile;
using testsupport::ScratchFolder;

namespace {

std::vector<std::string> ReadAll(const std::string& name) {
  TextFile f;
  f.Reset(name);
  std::vector<std::string> lines;
  while (!f.Eof()) lines.push_back(f.ReadLine());
  f.Close();
  return lines;
}

uint32_t IoResult(const std::function<void()>& action) {
  try {
    action();
  } catch (const EInOutError& e) {
    return e.ErrorCode();
  }
  return 0;
}

}  // namespace

TEST(TextFile, ReaderTakesLinesByCrAndEndsAt1Ah) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},          // CR alone ends a line
      {"a\nb\r\n", {"a\nb"}},          // a lone LF is part of the line
      {"a\r\n\nb\r\n", {"a", "\nb"}},  // only one LF goes with the CR
      {"a\r\r\nb", {"a", "", "b"}},    // CR CR LF: an empty line between
      {"last", {"last"}},              // the end of the file ends the last line
      {"a\r\nb\x1a"
       "c\r\n",
       {"a", "b"}},                            // 1Ah ends the text inside a line
      {"a\r\n\x1a\r\nb\r\n", {"a"}},           // ... and at a line's start
      {"\xb1\xea\xbf\r\n", {"\xb1\xea\xbf"}},  // bytes as held, no code-page change
      {"\r\n\r\n", {"", ""}},
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    scratch.WriteFile("t.txt", c.bytes);
    EXPECT_EQ(ReadAll("t.txt"), c.lines) << "bytes: " << testing::PrintToString(c.bytes);
  }
}

TEST(TextFile, WriterEndsEveryLineWithCrLfAndReaderGivesTheLinesBack) {
  ScratchFolder scratch;
  // Longer than the buffer, so lines cross buffer boundaries on both sides, and a CR LF
  // split between two reads of the reader.
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) lines.push_back(std::string(i % 13, 'x') + std::to_string(i));
  lines.push_back("C:\\Vorlekv2.5\\Data\\");
  {
    TextFile f;
    f.Rewrite("list.dat");
    for (const std::string& line : lines) f.WriteLine(line);
    f.Close();
  }
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(scratch.ReadFile("list.dat"), expected);
  EXPECT_EQ(ReadAll("list.dat"), lines);
}

TEST(TextFile, RewriteTruncatesAndUnclosedFileKeepsItsLines) {
  ScratchFolder scratch;
  scratch.WriteFile("list.dat", std::string(10000, 'z'));
  {
    TextFile f;
    f.Rewrite("list.dat");
    f.WriteLine("one");
  }
  EXPECT_EQ(scratch.ReadFile("list.dat"), "one\r\n");
}

TEST(TextFile, FlushWritesOutWhatIsBufferedAndWritingGoesOn) {
  ScratchFolder scratch;
  TextFile f;
  EXPECT_EQ(IoResult([&] { f.Flush(); }), rtl::kIoFileNotOpen);
  f.Rewrite("list.dat");
  f.WriteLine("Software\\Druvok\\Vorlek2.5\\");
  f.WriteLine("C:\\WINDOWS\\sendto\\vorlek.lnk");
  ASSERT_EQ(scratch.ReadFile("list.dat"), "") << "the lines wait in the buffer";
  const std::string head = "Software\\Druvok\\Vorlek2.5\\\r\nC:\\WINDOWS\\sendto\\vorlek.lnk\r\n";
  f.Flush();
  EXPECT_EQ(scratch.ReadFile("list.dat"), head);
  f.Flush();  // nothing buffered: nothing written twice
  EXPECT_EQ(scratch.ReadFile("list.dat"), head);
  f.WriteLine("C:\\Vorlekv2.5\\Vorlek.exe");
  f.Flush();
  EXPECT_EQ(scratch.ReadFile("list.dat"), head + "C:\\Vorlekv2.5\\Vorlek.exe\r\n");
  f.Close();
  EXPECT_EQ(scratch.ReadFile("list.dat"), head + "C:\\Vorlekv2.5\\Vorlek.exe\r\n");
  f.Reset("list.dat");
  EXPECT_EQ(IoResult([&] { f.Flush(); }), rtl::kIoNotOpenForOutput);
  f.Close();
}

TEST(TextFile, AFlushThatCannotWriteRaisesItsIoResult) {
  const char* full = "/dev/full";  // takes no byte: every write finds the disk full
  if (!std::filesystem::exists(full)) GTEST_SKIP() << "no " << full << " on this host";
  TextFile f;
  f.Rewrite(full);
  f.WriteLine("Software\\Druvok\\Vorlek2.5\\");
  EXPECT_EQ(IoResult([&] { f.Flush(); }), rtl::os::kDiskFull);
  EXPECT_EQ(IoResult([&] { f.Close(); }), rtl::os::kDiskFull) << "the line is still to be written";
}

TEST(TextFile, FailuresRaiseWithTheirIoResult) {
  ScratchFolder scratch;
  scratch.WriteFile("a.txt", "x\r\n");
  TextFile f;
  EXPECT_EQ(IoResult([&] { f.Reset("missing.txt"); }), 2u);
  EXPECT_EQ(IoResult([&] { f.Rewrite("no-such-folder\\a.txt"); }), 3u);
  EXPECT_EQ(IoResult([&] { f.ReadLine(); }), rtl::kIoFileNotOpen);
  EXPECT_EQ(IoResult([&] { f.Close(); }), rtl::kIoFileNotOpen);
  f.Reset("a.txt");
  EXPECT_EQ(IoResult([&] { f.WriteLine("y"); }), rtl::kIoNotOpenForOutput);
  f.Close();
  f.Rewrite("b.txt");
  EXPECT_EQ(IoResult([&] { f.Eof(); }), rtl::kIoNotOpenForInput);
  f.Close();
  try {
    f.Reset("missing.txt");
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "File not found");
  }
}
