#include "archive/UnzipAll.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/unzip_state.h"
#include "rtl/Faults.h"
#include "rtl/SysUtils.h"
#include "rtl/os.h"
#include "tests/support/BitWriter.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ZipWriter.h"

using namespace archive;
using testsupport::ScratchFolder;
using testsupport::ZipMember;
using testsupport::ZipWriter;
namespace fs = std::filesystem;

namespace {

struct InstalledPaths {
  std::vector<std::string> FileNames = std::vector<std::string>(3001);
  int FileCount = 0;
  std::string CurrentFile;
  std::vector<std::string> Recorded() const {
    return {FileNames.begin() + 1, FileNames.begin() + 1 + FileCount};
  }
};

ExtractArchiveResult Extract(const std::string& archive, const std::string& target,
                             InstalledPaths& paths) {
  return ExtractArchive(archive, target, paths.FileNames, paths.FileCount, paths.CurrentFile);
}

}  // namespace

TEST(ExtractArchive, UnpacksEveryMemberAndRecordsItsFullPath) {
  ScratchFolder scratch;
  scratch.WriteFile("p.zip", ZipWriter()
                                 .Add(ZipMember::Folder("docs/"))
                                 .Add(ZipMember::Stored("Vorlek.exe", "program"))
                                 .Add(ZipMember::Folder("docs/sub/"))
                                 .Add(ZipMember::Stored("docs/sub/c.txt", "nested"))
                                 .Add(ZipMember::Stored("empty.txt", ""))
                                 .Build());
  InstalledPaths paths;
  const auto before = fs::current_path();
  const ExtractArchiveResult result = Extract("p.zip", "inst\\target\\", paths);
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_EQ(result.Members, 5);
  EXPECT_EQ(result.Failed, 0);
  EXPECT_EQ(result.FirstFailed, "");
  EXPECT_EQ(paths.Recorded(), (std::vector<std::string>{
                                  "inst\\target\\docs\\", "inst\\target\\Vorlek.exe",
                                  "inst\\target\\docs\\sub\\", "inst\\target\\docs\\sub\\c.txt",
                                  "inst\\target\\empty.txt"}));
  EXPECT_EQ(paths.CurrentFile, "inst\\target\\empty.txt");
  EXPECT_TRUE(paths.FileNames[0].empty());
  EXPECT_EQ(scratch.ReadFile("inst\\target\\Vorlek.exe"), "program");
  EXPECT_EQ(scratch.ReadFile("inst\\target\\docs\\sub\\c.txt"), "nested");
  EXPECT_EQ(scratch.ReadFile("inst\\target\\empty.txt"), "");
}

TEST(ExtractArchive, FailedMembersAreRecordedAndTheRestFollow) {
  ScratchFolder scratch;
  ZipMember badCrc = ZipMember::Stored("bad.txt", "data");
  badCrc.Crc ^= 1;
  ZipMember encrypted = ZipMember::Stored("secret.txt", "data");
  encrypted.Flags = 1;
  scratch.WriteFile("p.zip", ZipWriter()
                                 .Add(ZipMember::Raw("odd.bin", 9, "??", "plain"))
                                 .Add(badCrc)
                                 .Add(encrypted)
                                 .Add(ZipMember::Stored("good.txt", "fine"))
                                 .Add(ZipMember::Stored("good.txt", "second copy"))
                                 .Build());
  InstalledPaths paths;
  paths.FileCount = 5;
  const ExtractArchiveResult result = Extract("p.zip", ".\\", paths);
  EXPECT_EQ(result.Members, 5);
  EXPECT_EQ(result.Failed, 3);
  EXPECT_EQ(result.FirstFailed, ".\\odd.bin");
  EXPECT_EQ(paths.FileCount, 10);
  EXPECT_EQ(paths.FileNames[5], "");
  EXPECT_EQ(paths.FileNames[6], ".\\odd.bin");
  EXPECT_EQ(paths.FileNames[9], ".\\good.txt");
  EXPECT_EQ(paths.FileNames[10], ".\\good.txt");
  EXPECT_FALSE(scratch.Exists("odd.bin"));
  EXPECT_FALSE(scratch.Exists("bad.txt"));
  EXPECT_FALSE(scratch.Exists("secret.txt"));
  EXPECT_EQ(scratch.ReadFile("good.txt"), "second copy");  // the later duplicate wins
}

TEST(ExtractArchive, MembersThatStepOutOfTheTargetArePassedOver) {
  ScratchFolder scratch;
  scratch.WriteFile("p.zip", ZipWriter()
                                 .Add(ZipMember::Stored("../x.txt", "escape"))
                                 .Add(ZipMember::Stored("a/../../y.txt", "escape"))
                                 .Add(ZipMember::Folder("../up/"))
                                 .Add(ZipMember::Stored("..", "escape"))
                                 .Add(ZipMember::Stored("p/C:../C:../ESCAPED/f.txt", "escape"))
                                 .Add(ZipMember::Stored("b/D:/x/f.txt", "escape"))
                                 .Add(ZipMember::Stored("f.txt:s", "hidden stream"))
                                 .Add(ZipMember::Folder("q/D:/"))
                                 .Add(ZipMember::Stored("a..b/..c", "kept"))
                                 .Build());
  InstalledPaths paths;
  const ExtractArchiveResult result = Extract("p.zip", "t\\", paths);
  EXPECT_EQ(result.Members, 1);  // the members passed over count for nothing
  EXPECT_EQ(result.Failed, 0);
  EXPECT_EQ(paths.Recorded(), std::vector<std::string>{"t\\a..b\\..c"});
  EXPECT_EQ(scratch.ReadFile("t\\a..b\\..c"), "kept");
  EXPECT_FALSE(scratch.Exists("x.txt"));
  EXPECT_FALSE(scratch.Exists("y.txt"));
  EXPECT_FALSE(scratch.Exists("up"));
  for (const char* made : {"t\\p", "t\\b", "t\\f.txt:s", "t\\q"})
    EXPECT_FALSE(scratch.Exists(made)) << made;
}

// Names that Windows opens as devices are passed over like names that leave the target:
// not unpacked, not recorded, not counted as failed. The member beside them unpacks. (Ports
// a test host seldom has: the Wine test of archive_extract takes COM1, AUX and PRN.)
TEST(ExtractArchive, MembersNamedAfterDevicesArePassedOver) {
  ScratchFolder scratch;
  ZipWriter archive;
  for (const char* name :
       {"COM7", "lpt8.txt", "sub/COM9", "NUL", "nul.txt", "CONOUT$", "com9 .log", "LPT1/x.txt"})
    archive.Add(ZipMember::Stored(name, "must not be written"));
  archive.Add(ZipMember::Folder("CON/")).Add(ZipMember::Folder("d/PRN/"));
  scratch.WriteFile("p.zip", archive.Add(ZipMember::Stored("ok.txt", "beside")).Build());
  InstalledPaths paths;
  const ExtractArchiveResult result = Extract("p.zip", "t\\", paths);
  EXPECT_EQ(result.Members, 1);
  EXPECT_EQ(result.Failed, 0);
  EXPECT_EQ(paths.Recorded(), std::vector<std::string>{"t\\ok.txt"});
  EXPECT_EQ(scratch.ReadFile("t\\ok.txt"), "beside");
  std::vector<std::string> made;
  for (const auto& e : fs::recursive_directory_iterator("t"))
    made.push_back(e.path().generic_string());
  EXPECT_EQ(made, std::vector<std::string>{"t/ok.txt"});
}

TEST(ExtractArchive, NothingIsRecordedForWhatIsNoUsableArchive) {
  ScratchFolder scratch;
  scratch.WriteFile("text.txt", "not an archive");
  scratch.WriteFile("empty.zip", ZipWriter().Build());
  fs::create_directory("folder.zip");
  for (const char* name : {"absent.zip", "text.txt", "empty.zip"}) {
    SCOPED_TRACE(name);
    InstalledPaths paths;
    paths.CurrentFile = "unchanged";
    const ExtractArchiveResult result = Extract(name, "made\\here\\", paths);
    EXPECT_EQ(result.Members, 0);
    EXPECT_EQ(result.Failed, 0);
    EXPECT_EQ(paths.FileCount, 0);
    EXPECT_EQ(paths.CurrentFile, "unchanged");
    EXPECT_TRUE(fs::is_directory("made/here"));  // the target folder exists all the same
  }
}

TEST(ExtractArchive, ArchivesWithoutFolderEntriesUnpackEveryMember) {
  ScratchFolder scratch;
  scratch.WriteFile("p.zip", ZipWriter()
                                 .Add(ZipMember::Stored("a/b/one.txt", "1"))
                                 .Add(ZipMember::Stored("a/c/two.txt", "2"))
                                 .Add(ZipMember::Stored("three.txt", "3"))
                                 .Build());
  // Each member's folders are made by the member extraction, which comes back to the
  // current folder: the relatively named archive is found again, relative targets hold.
  const std::string absolute = (fs::current_path() / "abs").string() + (fs::path::preferred_separator == '\\' ? "\\" : "/");
  for (const std::string& target : {absolute, std::string("rel\\")}) {
    SCOPED_TRACE(target);
    InstalledPaths paths;
    Extract("p.zip", target, paths);
    EXPECT_EQ(paths.FileCount, 3);
    EXPECT_EQ(scratch.ReadFile(target + "a\\b\\one.txt"), "1");
    EXPECT_EQ(scratch.ReadFile(target + "a\\c\\two.txt"), "2");
    EXPECT_EQ(scratch.ReadFile(target + "three.txt"), "3");
  }
}

TEST(ExtractArchive, MembersWithoutASlotAreNotUnpackedAndCountAsFailed) {
  ScratchFolder scratch;
  scratch.WriteFile("p.zip", ZipWriter()
                                 .Add(ZipMember::Stored("../skipped.txt", "no slot needed"))
                                 .Add(ZipMember::Stored("1.txt", "1"))
                                 .Add(ZipMember::Stored("2.txt", "2"))
                                 .Add(ZipMember::Stored("3.txt", "3"))
                                 .Add(ZipMember::Stored("4.txt", "4"))
                                 .Build());
  InstalledPaths paths;
  paths.FileNames.assign(4, "");  // high bound 3
  paths.FileCount = 1;
  const ExtractArchiveResult result = Extract("p.zip", "t\\", paths);
  EXPECT_EQ(result.Members, 4);
  EXPECT_EQ(result.Failed, 2);
  EXPECT_EQ(result.FirstFailed, "t\\3.txt");
  EXPECT_EQ(paths.FileCount, 3);
  EXPECT_EQ(paths.FileNames[2], "t\\1.txt");
  EXPECT_EQ(paths.FileNames[3], "t\\2.txt");
  EXPECT_EQ(paths.CurrentFile, "t\\2.txt");
  EXPECT_TRUE(scratch.Exists("t\\2.txt"));
  EXPECT_FALSE(scratch.Exists("t\\3.txt"));
  EXPECT_FALSE(scratch.Exists("t\\4.txt"));
}

TEST(ExtractArchive, LongNamesAreRecordedCutAndOverLongPathsRefused) {
  ScratchFolder scratch;
  const std::string longName = std::string(200, 'd') + "/" + std::string(99, 'f');
  scratch.WriteFile("p.zip", ZipWriter()
                                 .Add(ZipMember::Stored(longName, "long"))
                                 .Add(ZipMember::Folder(std::string(258, 'g') + "/"))
                                 .Add(ZipMember::Stored("short.txt", "s"))
                                 .Build());
  InstalledPaths paths;
  const ExtractArchiveResult result = Extract("p.zip", "t\\", paths);
  EXPECT_EQ(result.Failed, 2);  // the long file and the long folder
  EXPECT_EQ(result.FirstFailed, paths.FileNames[1]);
  ASSERT_EQ(paths.FileCount, 3);
  EXPECT_EQ(paths.FileNames[1], "t\\" + std::string(200, 'd') + "\\" + std::string(58, 'f'));
  EXPECT_EQ(paths.FileNames[2].size(), 2u + 259u);
  EXPECT_FALSE(scratch.Exists(paths.FileNames[1]));  // 261 characters: refused
  EXPECT_FALSE(scratch.Exists("t\\" + std::string(258, 'g')));
  EXPECT_EQ(scratch.ReadFile("t\\short.txt"), "s");
}

TEST(ForceFolderPath, CreatesOutermostFirstAndNeverShortNames) {
  ScratchFolder scratch;
  ForceFolderPath("ppp\\q\\r\\");
  EXPECT_TRUE(FolderExists("ppp\\q\\r"));
  ForceFolderPath("p\\q\\");  // "p" is never made, so neither is what lies in it
  EXPECT_FALSE(FolderExists("p"));
  ForceFolderPath(".\\Scripts\\");
  EXPECT_TRUE(FolderExists("Scripts"));
  ForceFolderPath("ab\\");  // two characters: never created
  EXPECT_FALSE(FolderExists("ab"));
  ForceFolderPath("");
  ForceFolderPath(".\\");
  scratch.WriteFile("file.txt", "x");
  EXPECT_FALSE(FolderExists("file.txt"));
  EXPECT_FALSE(FolderExists("absent"));
  EXPECT_TRUE(FolderExists("."));
}

TEST(LeavesTargetFolder, DotDotComponentsAndColonsAnywhere) {
  struct Case {
    const char* name;
    bool parentStep, leaves;
  } cases[] = {
      {"..", true, true},         {"..\\x", true, true},      {"a\\..\\x", true, true},
      {"a\\..", true, true},      {"a..\\..b", false, false}, {".", false, false},
      {"...\\x", false, false},   {"C:\\x", false, true},     {"p\\C:..\\x", false, true},
      {"b\\D:\\x", false, true},  {"f.txt:s", false, true},   {"folder:\\", false, true},
      {"sub\\COM1", false, true}, {"nul.txt", false, true},   {"CON\\", false, true},
      {"COM10\\x", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasParentStep(c.name), c.parentStep) << c.name;
    EXPECT_EQ(LeavesTargetFolder(c.name), c.leaves) << c.name;
  }
}

TEST(ExtractArchive, ASelfExtractingArchiveUnpacksBehindItsDosProgram) {
  ScratchFolder scratch;
  for (uint32_t imageEnd : {4096u, 4095u}) {  // at the first local header, one byte before
    SCOPED_TRACE(imageEnd);
    scratch.WriteFile("setup.exe", ZipWriter()
                                       .Prefix(testsupport::DosStub(imageEnd, 4096))
                                       .Add(ZipMember::Folder("app/"))
                                       .Add(ZipMember::Stored("app/run.txt", "inside"))
                                       .Build());
    InstalledPaths paths;
    Extract("setup.exe", "sfx\\", paths);
    EXPECT_EQ(paths.Recorded(), (std::vector<std::string>{"sfx\\app\\", "sfx\\app\\run.txt"}));
    EXPECT_EQ(scratch.ReadFile("sfx\\app\\run.txt"), "inside");
    fs::remove_all("sfx");
  }
}

// An exception in the middle of a member passes through with the paths recorded so far:
// the members before it stand unpacked, the interrupted one leaves no file.
TEST(ExtractArchive, AnExceptionPassesThroughAndTheInterruptedMemberLeavesNoFile) {
  ScratchFolder scratch;
  const std::string data = testsupport::PseudoRandomBytes(100000);
  scratch.WriteFile(
      "p.zip",
      ZipWriter()
          .Add(ZipMember::Stored("first.txt", "1"))
          .Add(ZipMember::Raw("big.bin", 8, testsupport::FixedCodeLiterals(data, 20000), data))
          .Add(ZipMember::Stored("never.txt", "3"))
          .Build());
  // Allocations: the directory, the first member's window, the second's, then two tables
  // for each block of the second: the 8th is in its third block, after a window is written.
  rtl::faults::RaiseAt(rtl::faults::Site::Allocation, 8);
  InstalledPaths paths;
  EXPECT_THROW(Extract("p.zip", "t\\", paths), rtl::EOutOfMemory);
  rtl::faults::Disarm();
  archive::State.ExtractInProgress = false;  // the interrupted extraction is over for this test
  EXPECT_EQ(paths.FileCount, 2);
  EXPECT_EQ(paths.CurrentFile, "t\\big.bin");
  EXPECT_EQ(scratch.ReadFile("t\\first.txt"), "1");
  EXPECT_FALSE(scratch.Exists("t\\big.bin"));
  EXPECT_FALSE(scratch.Exists("t\\never.txt"));
}
