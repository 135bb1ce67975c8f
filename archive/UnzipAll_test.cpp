#include "archive/UnzipAll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/packdefs.h"
#include "archive/unzip_state.h"
#include "rtl/Faults.h"
#include "rtl/SysUtils.h"
#include "rtl/os.h"
#include "tests/support/BitWriter.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ZipWriter.h"

using namespace archive;
using testsupport::ScratchFolder;
using testsupport::ZipLayout;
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

// A folder, a file in it, a member that leaves the target and a file at the root.
ZipWriter FolderFilesAndOnePassedOver() {
  return ZipWriter()
      .Add(ZipMember::Folder("docs/"))
      .Add(ZipMember::Stored("docs/a.txt", "a"))
      .Add(ZipMember::Stored("../out.txt", "passed over"))
      .Add(ZipMember::Stored("b.txt", "b"));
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
  EXPECT_TRUE(result.DirectoryRead);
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

// Nothing to record: no archive, whose directory cannot be read, and an archive of no
// members (only its end record, as writers leave an empty archive), which is read whole.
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
    EXPECT_EQ(result.DirectoryRead, name == std::string("empty.zip"));
    EXPECT_EQ(result.Members, 0);
    EXPECT_EQ(result.Failed, 0);
    EXPECT_EQ(paths.FileCount, 0);
    EXPECT_EQ(paths.CurrentFile, "unchanged");
    EXPECT_TRUE(fs::is_directory("made/here"));  // the target folder exists all the same
  }
}

// A directory that ends before the end record, or lists other than as many entries as the
// end record counts, is damaged: of such an archive nothing is recorded or unpacked, since
// what it would install is not the whole.
TEST(ExtractArchive, ADirectoryNotReadWholeUnpacksNothing) {
  ScratchFolder scratch;
  ZipLayout layout;
  const std::string good = ZipWriter()
                               .Add(ZipMember::Folder("docs/"))
                               .Add(ZipMember::Stored("docs/a.txt", "a"))
                               .Add(ZipMember::Stored("b.txt", "b"))
                               .Build(&layout);
  auto damaged = [&](auto change) {
    std::string b = good;
    change(b);
    return b;
  };
  using testsupport::Poke16;
  using testsupport::Poke32;
  const struct Case {
    const char* what;
    std::string bytes;
    bool directoryRead;
  } cases[] = {
      {"the second header's signature zeroed",
       damaged([&](std::string& b) { Poke32(b, layout.CentralOffsets[1], 0); }), false},
      {"the directory offset one byte on", damaged([&](std::string& b) {
         Poke32(b, layout.EndOffset + 16, layout.DirectoryOffset + 1);
       }),
       false},
      {"the directory offset one byte back", damaged([&](std::string& b) {
         Poke32(b, layout.EndOffset + 16, layout.DirectoryOffset - 1);
       }),
       false},
      {"a count of one entry more",
       damaged([&](std::string& b) { Poke16(b, layout.EndOffset + 10, 4); }), false},
      {"a count of one entry less",
       damaged([&](std::string& b) { Poke16(b, layout.EndOffset + 10, 2); }), false},
      {"an end record that counts nothing and points at itself", damaged([&](std::string& b) {
         Poke16(b, layout.EndOffset + 8, 0);
         Poke16(b, layout.EndOffset + 10, 0);
         Poke32(b, layout.EndOffset + 16, layout.EndOffset);
       }),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch.WriteFile("p.zip", c.bytes);
    InstalledPaths paths;
    paths.CurrentFile = "unchanged";
    bool called = false;
    const ExtractArchiveResult result =
        ExtractArchive("p.zip", "out\\", paths.FileNames, paths.FileCount, paths.CurrentFile,
                       [&] { called = true; });
    EXPECT_EQ(result.DirectoryRead, c.directoryRead);
    EXPECT_EQ(called, c.directoryRead);
    EXPECT_EQ(result.Members, 0);
    EXPECT_EQ(result.Failed, 0);
    EXPECT_EQ(paths.FileCount, 0);
    EXPECT_EQ(paths.CurrentFile, "unchanged");
    EXPECT_TRUE(fs::is_directory("out"));
    EXPECT_TRUE(fs::is_empty("out"));
    fs::remove_all("out");
  }
}

// An end record that defers its count to a Zip64 end record, as writers leave it past 65,535
// entries, while every size and offset fits in 32 bits: every member unpacks. The judgement
// is the one a caller can make first, with the same members.
TEST(ExtractArchive, AnArchiveWhoseCountIsInAZip64EndRecordUnpacksWhole) {
  ScratchFolder scratch;
  scratch.WriteFile("p.zip", FolderFilesAndOnePassedOver().Zip64End().Build());
  const ArchiveDirectory directory = ReadArchiveDirectory("p.zip");
  EXPECT_TRUE(directory.ReadWhole);
  std::vector<std::string> names;
  for (const ArchiveMemberItem& m : directory.Members) names.push_back(m.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"docs\\", "docs\\a.txt", "b.txt"}));

  InstalledPaths paths;
  const ExtractArchiveResult result = Extract("p.zip", "out\\", paths);
  EXPECT_TRUE(result.DirectoryRead);
  EXPECT_EQ(result.Members, 3);
  EXPECT_EQ(result.Failed, 0);
  EXPECT_EQ(paths.Recorded(),
            (std::vector<std::string>{"out\\docs\\", "out\\docs\\a.txt", "out\\b.txt"}));
  EXPECT_EQ(scratch.ReadFile("out\\docs\\a.txt"), "a");
  EXPECT_EQ(scratch.ReadFile("out\\b.txt"), "b");
  EXPECT_FALSE(scratch.Exists("out.txt"));
}

// Where the end record leaves the directory's offset to the Zip64 end record (the marker
// there), the directory starts where that record says; an offset past 32 bits is not read.
TEST(ExtractArchive, AnEndRecordThatLeavesItsOffsetToTheZip64EndRecordUnpacksWhole) {
  ScratchFolder scratch;
  ZipLayout layout;
  std::string bytes = FolderFilesAndOnePassedOver().Zip64End().Build(&layout);
  testsupport::Poke32(bytes, layout.EndOffset + 16, Zip64Marker);
  scratch.WriteFile("p.zip", bytes);
  InstalledPaths paths;
  ExtractArchiveResult result = Extract("p.zip", "out\\", paths);
  EXPECT_TRUE(result.DirectoryRead);
  EXPECT_EQ(result.Members, 3);
  EXPECT_EQ(result.Failed, 0);
  EXPECT_EQ(scratch.ReadFile("out\\docs\\a.txt"), "a");
  EXPECT_EQ(scratch.ReadFile("out\\b.txt"), "b");

  testsupport::Poke32(bytes, layout.Zip64EndOffset + 48 + 4, 1);  // 2^32 further on
  scratch.WriteFile("p.zip", bytes);
  InstalledPaths far;
  result = Extract("p.zip", "far\\", far);
  EXPECT_FALSE(result.DirectoryRead);
  EXPECT_EQ(far.FileCount, 0);
  EXPECT_TRUE(fs::is_empty("far"));
}

// Members that a Zip64 writer marked, in the local header's sizes or the central header's
// offset, are refused alike and count as not unpacked; the members beside them unpack.
TEST(ExtractArchive, MembersWithZip64SizesOrOffsetsDoNotUnpackAndTheOthersDo) {
  ScratchFolder scratch;
  const std::string plain = testsupport::PseudoRandomBytes(6000);
  ZipLayout layout;
  std::string bytes = ZipWriter()
                          .Add(ZipMember::Folder("docs/"))
                          .Add(ZipMember::Raw("docs/big.bin", 8,
                                              testsupport::FixedCodeLiterals(plain, 1000), plain))
                          .Add(ZipMember::Stored("docs/a.txt", "a"))
                          .Add(ZipMember::Stored("small.txt", "small"))
                          .Add(ZipMember::Stored("far.txt", "far"))
                          .Add(ZipMember::Stored("b.txt", "b"))
                          .Build(&layout);
  for (int member : {1, 3}) {
    testsupport::Poke32(bytes, layout.LocalOffsets[member] + 18, Zip64Marker);
    testsupport::Poke32(bytes, layout.LocalOffsets[member] + 22, Zip64Marker);
  }
  testsupport::Poke32(bytes, layout.CentralOffsets[4] + 42, Zip64Marker);
  scratch.WriteFile("p.zip", bytes);
  InstalledPaths paths;
  const ExtractArchiveResult result = Extract("p.zip", "t\\", paths);
  EXPECT_TRUE(result.DirectoryRead);
  EXPECT_EQ(result.Members, 6);
  EXPECT_EQ(result.Failed, 3);
  EXPECT_EQ(result.FirstFailed, "t\\docs\\big.bin");
  EXPECT_EQ(paths.FileCount, 6);
  EXPECT_EQ(scratch.ReadFile("t\\docs\\a.txt"), "a");
  EXPECT_EQ(scratch.ReadFile("t\\b.txt"), "b");
  for (const char* refused : {"t\\docs\\big.bin", "t\\small.txt", "t\\far.txt"})
    EXPECT_FALSE(scratch.Exists(refused)) << refused;
}

// The caller hears once every path is recorded and before anything is unpacked, so that it
// can keep the paths where whatever stops the unpacking cannot reach them. What it raises
// stops the call there.
TEST(ExtractArchive, EveryMemberIsRecordedBeforeTheFirstIsUnpacked) {
  ScratchFolder scratch;
  scratch.WriteFile("p.zip", FolderFilesAndOnePassedOver().Build());
  const std::vector<std::string> all = {"out\\docs\\", "out\\docs\\a.txt", "out\\b.txt"};
  for (bool raise : {false, true}) {
    SCOPED_TRACE(raise ? "the caller raises" : "the caller returns");
    InstalledPaths paths;
    int calls = 0;
    auto recorded = [&] {
      ++calls;
      EXPECT_EQ(paths.Recorded(), all);
      EXPECT_EQ(paths.CurrentFile, "");
      EXPECT_TRUE(fs::is_empty("out"));
      if (raise) throw rtl::Exception("stop");
    };
    if (raise) {
      EXPECT_THROW(ExtractArchive("p.zip", "out\\", paths.FileNames, paths.FileCount,
                                  paths.CurrentFile, recorded),
                   rtl::Exception);
      EXPECT_TRUE(fs::is_empty("out"));
    } else {
      const ExtractArchiveResult result = ExtractArchive(
          "p.zip", "out\\", paths.FileNames, paths.FileCount, paths.CurrentFile, recorded);
      EXPECT_TRUE(result.DirectoryRead);
      EXPECT_EQ(result.Members, 3);
      EXPECT_EQ(result.Failed, 0);
      EXPECT_EQ(scratch.ReadFile("out\\b.txt"), "b");
      EXPECT_EQ(paths.CurrentFile, "out\\b.txt");
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(paths.Recorded(), all);
    fs::remove_all("out");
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

TEST(ForceFolderPath, CreatesOutermostFirstAndStopsOnlyAtADrive) {
  ScratchFolder scratch;
  ForceFolderPath("ppp\\q\\r\\");
  EXPECT_TRUE(FolderExists("ppp\\q\\r"));
  ForceFolderPath("p\\q\\");  // names of one character are folders like any other
  EXPECT_TRUE(FolderExists("p\\q"));
  ForceFolderPath("ab\\");
  EXPECT_TRUE(FolderExists("ab"));
  ForceFolderPath(".\\Scripts\\");
  EXPECT_TRUE(FolderExists("Scripts"));
  scratch.WriteFile("file.txt", "x");
  EXPECT_FALSE(FolderExists("file.txt"));
  EXPECT_FALSE(FolderExists("absent"));
  EXPECT_TRUE(FolderExists("."));
  // A drive, a root and nothing at all make nothing (natively, a "C:" not stopped at would
  // be made as a folder here).
  const auto before = fs::current_path();
  std::vector<std::string> made;
  for (const char* path : {"", ".\\", "\\", "C:", "C:\\"}) ForceFolderPath(path);
  for (const auto& e : fs::directory_iterator(".")) made.push_back(e.path().filename().string());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"Scripts", "ab", "file.txt", "p", "ppp"}));
  EXPECT_EQ(fs::current_path(), before);
}

// A relative target of one or two characters, as a user types it, with the folder members
// first as every writer here puts them: each folder is made and counts as unpacked.
TEST(ExtractArchive, AShortRelativeTargetIsMadeWithEveryFolder) {
  ScratchFolder scratch;
  scratch.WriteFile("p.zip", FolderFilesAndOnePassedOver().Build());
  scratch.WriteFile("folders.zip", ZipWriter()
                                       .Add(ZipMember::Folder("a/"))
                                       .Add(ZipMember::Folder("a/b/"))
                                       .Add(ZipMember::Folder("c/"))
                                       .Build());
  for (const std::string target : {"o\\", "ab\\", "o\\p\\"}) {
    SCOPED_TRACE(target);
    InstalledPaths paths;
    ExtractArchiveResult result = Extract("p.zip", target, paths);
    EXPECT_EQ(result.Members, 3);
    EXPECT_EQ(result.Failed, 0);
    EXPECT_TRUE(FolderExists((target + "docs").c_str()));
    EXPECT_EQ(scratch.ReadFile(target + "docs\\a.txt"), "a");
    EXPECT_EQ(scratch.ReadFile(target + "b.txt"), "b");
    fs::remove_all(target.substr(0, target.find('\\')));

    InstalledPaths folders;
    result = Extract("folders.zip", target, folders);
    EXPECT_EQ(result.Members, 3);
    EXPECT_EQ(result.Failed, 0);
    EXPECT_TRUE(FolderExists((target + "a\\b").c_str()));
    EXPECT_TRUE(FolderExists((target + "c").c_str()));
    fs::remove_all(target.substr(0, target.find('\\')));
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

// An exception in the middle of a member passes through with every path recorded: the
// members before it stand unpacked, the interrupted one leaves no file.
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
  EXPECT_EQ(paths.Recorded(),
            (std::vector<std::string>{"t\\first.txt", "t\\big.bin", "t\\never.txt"}));
  EXPECT_EQ(paths.CurrentFile, "t\\big.bin");
  EXPECT_EQ(scratch.ReadFile("t\\first.txt"), "1");
  EXPECT_FALSE(scratch.Exists("t\\big.bin"));
  EXPECT_FALSE(scratch.Exists("t\\never.txt"));
}
