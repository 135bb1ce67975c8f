/*
 * Builds archives in a scratch folder with the test writer, opens them with OpenZipDirectory and
 * walks them with NextZipEntry, checking decoded fields, result codes, where the walk stopped and
 * DirectoryReadWhole. List runs a whole walk into a Listing, and ArchiveWithDirectoryOf sizes a
 * directory to the byte so that cases fall on either side of DirWindowSize and make the window
 * slide. The cases cover the backward end-record search, damaged and misplaced directories, Zip64
 * records, 16-bit count wrapping, several open cursors at once, and IsZipArchive on plain files,
 * DOS program images and folders.
 */
#include "archive/ZipRead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"
#include "tests/support/ZipWriter.h"

using namespace archive;
using testsupport::ScratchFolder;
using testsupport::ZipLayout;
using testsupport::ZipMember;
using testsupport::ZipWriter;

namespace {

// What one walk left behind, read after the cursor has closed; FreeBuffer clears only DirBuffer,
// so DirBufferSize and the walk's fields survive the close.
struct Listing {
  int openResult = 0;
  int lastResult = 0;
  std::vector<std::string> names;
  std::vector<uint32_t> offsets;
  uint16_t bufferSize = 0;  // as the open left it
  bool atEnd = false;       // the walk ended where the directory ends
  bool whole = false;       // DirectoryReadWhole
};

// The open counts as the first step, since it already decodes the first entry; each entry is
// recorded while the result stays ReaderOk.
Listing List(const char* name) {
  Listing l;
  TZipDirEntry e;
  l.openResult = OpenZipDirectory(name, e);
  l.bufferSize = e.DirBufferSize;
  int r = l.openResult;
  while (r == ReaderOk) {
    l.names.push_back(e.MemberName);
    l.offsets.push_back(e.HeaderOffset);
    r = NextZipEntry(e);
  }
  l.lastResult = r;
  l.atEnd = e.AtDirectoryEnd;
  l.whole = DirectoryReadWhole(e);
  // Every result but ReaderOk, from the open or from NextZipEntry, leaves the cursor closed, so no
  // walk may end with a buffer still held.
  EXPECT_EQ(e.DirBuffer, nullptr);
  return l;
}

// An archive of stored members whose central directory, with the end record's signature,
// is exactly length bytes long: names are padded to fit.
std::string ArchiveWithDirectoryOf(uint32_t length, int* members, ZipWriter w = ZipWriter()) {
  // Four bytes go to the end record's signature, which the open reads along with the directory;
  // each central header then takes its fixed 46 bytes plus its name, so the name length sets each
  // entry's size.
  uint32_t left = length - 4;
  int n = 0;
  while (left > 0) {
    uint32_t entry = left > 300 ? 250 : left;  // the last entry takes the rest
    // Entries take 250 bytes until at most 300 remain; if a 250-byte step would leave under 66,
    // this one takes all but 100. Example: left 310 would leave 60, so this entry takes 210 and
    // the last one 100. For the lengths used here every entry gets at least 66 bytes, a name of at
    // least 20 characters, so the resize below only pads the "m<n>_" prefix.
    if (left > 300 && left - entry < 46 + 20) entry = left - 100;
    std::string name = "m" + std::to_string(n) + "_";
    name.resize(entry - 46, 'x');
    w.Add(ZipMember::Stored(name, "data" + std::to_string(n)));
    left -= entry;
    ++n;
  }
  *members = n;
  return w.Build();
}

}  // namespace

TEST(ZipRead, ListsEntriesInOrderWithFieldsFromTheCentralHeaders) {
  ScratchFolder scratch;
  ZipMember a = ZipMember::Stored("dir/sub/a.txt", "hello");
  // The extra field and comment lie between this header and the next, so finding b next shows the
  // walk steps over them as well as over the name.
  a.CentralExtra = std::string(9, 'e');
  a.Comment = "an entry comment";
  a.ExternalAttributes = 0x21;  // archive + read-only, made on MS-DOS
  a.DosDateTime = 0x12345678;
  ZipMember b = ZipMember::Raw("b.bin", 8, "zz", "plain text");
  // With a host other than 0 the reader drops the attribute byte, so the 0x21 in the low byte of
  // these attributes still yields 0.
  b.HostSystem = 3;  // Unix: its attribute byte means nothing to us
  b.ExternalAttributes = 0x81A40021;
  b.Flags = 0x0006;
  ZipLayout layout;
  scratch.WriteFile("t.zip", ZipWriter().Add(a).Add(b).Add(ZipMember::Folder("dir/")).Build(&layout));

  TZipDirEntry e;
  ASSERT_EQ(OpenZipDirectory("t.zip", e), ReaderOk);
  EXPECT_NE(e.DirBuffer, nullptr);
  EXPECT_STREQ(e.MemberName, "dir\\sub\\a.txt");
  EXPECT_EQ(e.Attributes, 0x21);
  EXPECT_EQ(e.DosDateTime, 0x12345678u);
  EXPECT_EQ(e.FileCrc, testsupport::Crc32Of("hello"));
  EXPECT_EQ(e.CompressedSize, 5u);
  EXPECT_EQ(e.UncompressedSize, 5u);
  EXPECT_EQ(e.HeaderOffset, layout.LocalOffsets[0]);
  EXPECT_EQ(e.Method, 0);

  ASSERT_EQ(NextZipEntry(e), ReaderOk);
  EXPECT_STREQ(e.MemberName, "b.bin");
  EXPECT_EQ(e.Attributes, 0);
  EXPECT_EQ(e.Method, 8);
  EXPECT_EQ(e.Flags, 6);
  EXPECT_EQ(e.CompressedSize, 2u);
  EXPECT_EQ(e.UncompressedSize, 10u);
  EXPECT_EQ(e.HeaderOffset, layout.LocalOffsets[1]);

  ASSERT_EQ(NextZipEntry(e), ReaderOk);
  EXPECT_STREQ(e.MemberName, "dir\\");
  EXPECT_EQ(e.Attributes, 0x10);

  // ReaderEnd from NextZipEntry closes the cursor; a further call finds DirBuffer null and returns
  // ReaderNoDirectory, and closing a closed cursor does nothing, twice over.
  EXPECT_EQ(NextZipEntry(e), ReaderEnd);
  EXPECT_EQ(e.DirBuffer, nullptr);
  EXPECT_EQ(NextZipEntry(e), ReaderNoDirectory);
  CloseZipDirectory(e);
  CloseZipDirectory(e);
}

TEST(ZipRead, NamesAreCutAt259CharactersAndAtAZeroByte) {
  ScratchFolder scratch;
  std::string longName(300, 'n');
  longName[0] = 'a';
  longName[258] = 'z';
  std::string withZero("before\0after", 12);
  scratch.WriteFile("t.zip", ZipWriter()
                                 .Add(ZipMember::Stored(longName, "1"))
                                 .Add(ZipMember::Stored(withZero, "2"))
                                 .Add(ZipMember::Stored("last", "3"))
                                 .Build());
  Listing l = List("t.zip");
  ASSERT_EQ(l.names.size(), 3u);
  // The copy stops after 259 characters, so the 'z' at index 258 is the last one kept.
  EXPECT_EQ(l.names[0], longName.substr(0, 259));
  // The copy stops at the zero byte, while the walk still moves past the whole stored name.
  EXPECT_EQ(l.names[1], "before");
  EXPECT_EQ(l.names[2], "last");  // the cut names did not upset the walk
}

TEST(ZipRead, EndRecordSearch) {
  ScratchFolder scratch;
  const std::string one = ZipWriter().Add(ZipMember::Stored("a", "x")).Build();
  struct Case {
    const char* what;
    std::string bytes;
    int open;
    size_t entries;
  } cases[] = {
      {"empty file", "", ReaderOpenFailed, 0},
      {"21 bytes", std::string(21, 'P'), ReaderOpenFailed, 0},
      {"no end record", std::string(10000, 'x'), ReaderOpenFailed, 0},
      {"only an end record", ZipWriter().Build(), ReaderNoDirectory, 0},
      {"only an end record, commented", ZipWriter().Comment(std::string(5000, 'c')).Build(),
       ReaderNoDirectory, 0},
      {"one member", one, ReaderOk, 1},
      // A comment longer than one search block: the record is found in an earlier block.
      {"long comment", ZipWriter().Add(ZipMember::Stored("a", "x")).Comment(std::string(9000, 'c')).Build(),
       ReaderOk, 1},
      // The end signature in the last 21 bytes can be no record: it is not taken.
      {"signature in the tail",
       ZipWriter().Add(ZipMember::Stored("a", "x")).Comment("PK\5\6" + std::string(15, '\0')).Build(),
       ReaderOk, 1},
  };
  // An empty file skips the search; 21 bytes are one short of an end record, so the backward scan
  // has no start to test; a bare end record sits at offset 0, before which no 46-byte central
  // header fits, hence ReaderNoDirectory. Each earlier block reaches up to the first start already
  // tested, so a record found past the first block is not missed at a block edge.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch.WriteFile("t.zip", c.bytes);
    Listing l = List("t.zip");
    EXPECT_EQ(l.openResult, c.open);
    EXPECT_EQ(l.names.size(), c.entries);
  }
  EXPECT_EQ(List("absent.zip").openResult, ReaderOpenFailed);
}

TEST(ZipRead, ACommentHoldingTheSignatureWinsWhenNearerTheEnd) {
  ScratchFolder scratch;
  // A fake end record inside the comment, 22 or more bytes before the end of the file, whose
  // directory offset points at its own position: the walk then meets it as the end.
  ZipLayout layout;
  std::string comment = "PK\5\6" + std::string(12, '\0') + "OFFS" + std::string(2, '\0') +
                        std::string(30, '-');
  std::string bytes = ZipWriter().Add(ZipMember::Stored("a", "x")).Comment(comment).Build(&layout);
  // The comment starts right after the real 22-byte end record, so the fake stands at EndOffset +
  // 22, and its directory offset field, 16 bytes in, is overwritten with its own position.
  size_t fake = layout.EndOffset + 22;
  testsupport::Poke32(bytes, fake + 16, static_cast<uint32_t>(fake));
  scratch.WriteFile("t.zip", bytes);
  TZipDirEntry e;
  // The backward search meets the fake first; its directory is the 4 bytes of its own signature,
  // which the first parse takes as the end, so the open ends the walk and closes the cursor.
  EXPECT_EQ(OpenZipDirectory("t.zip", e), ReaderEnd);  // the fake record is taken
  EXPECT_EQ(e.DirBuffer, nullptr);
}

TEST(ZipRead, DirectoryOffsetPointingAtTheEndRecordEndsAtOnce) {
  ScratchFolder scratch;
  ZipLayout layout;
  std::string bytes = ZipWriter().Add(ZipMember::Stored("a", std::string(40, 'x'))).Build(&layout);
  // The same path with the real end record: 4 bytes are read and the end signature is met before
  // any entry.
  testsupport::Poke32(bytes, layout.EndOffset + 16, layout.EndOffset);
  scratch.WriteFile("t.zip", bytes);
  TZipDirEntry e;
  EXPECT_EQ(OpenZipDirectory("t.zip", e), ReaderEnd);
  EXPECT_EQ(e.DirBuffer, nullptr);
}

TEST(ZipRead, WholeAndWindowedDirectoriesListEveryEntry) {
  ScratchFolder scratch;
  struct Case {
    uint32_t length;
    uint16_t bufferSize;
  } cases[] = {{63999, 63999}, {64000, DirWindowSize}, {70000, DirWindowSize},
               {130000, DirWindowSize}};
  // 63,999 bytes still fit one buffer sized to what was read; from 64,000 the buffer is the
  // window, and 130,000 is more than two windows, so it slides more than once. Being read whole
  // needs the walk to end exactly at DirLength, so every slide's bytes must be counted in the
  // position.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    int members = 0;
    scratch.WriteFile("t.zip", ArchiveWithDirectoryOf(c.length, &members));
    Listing l = List("t.zip");
    EXPECT_EQ(l.openResult, ReaderOk);
    EXPECT_EQ(l.lastResult, ReaderEnd);
    EXPECT_EQ(l.bufferSize, c.bufferSize);
    EXPECT_TRUE(l.whole);
    ASSERT_EQ(static_cast<int>(l.names.size()), members);
    for (int i = 0; i < members; ++i)
      ASSERT_EQ(l.names[i].rfind("m" + std::to_string(i) + "_", 0), 0u) << i;
  }
}

TEST(ZipRead, SeveralCursorsAtOnce) {
  ScratchFolder scratch;
  int members = 0;
  scratch.WriteFile("big.zip", ArchiveWithDirectoryOf(130000, &members));
  scratch.WriteFile("small.zip", ZipWriter().Add(ZipMember::Stored("s1", "1")).Add(ZipMember::Stored("s2", "2")).Build());
  TZipDirEntry big, small;
  ASSERT_EQ(OpenZipDirectory("big.zip", big), ReaderOk);
  ASSERT_EQ(OpenZipDirectory("small.zip", small), ReaderOk);
  // The open has already decoded each archive's first entry, so counting starts at 1.
  int seen = 1;
  while (NextZipEntry(big) == ReaderOk) {
    ++seen;
    // Stepping the small cursor inside the big one's walk shows they share no state; the windowed
    // one reads through its own kept file.
    if (seen == 2) {
      ASSERT_EQ(NextZipEntry(small), ReaderOk);
      EXPECT_STREQ(small.MemberName, "s2");
    }
  }
  EXPECT_EQ(seen, members);
  // The small directory was loaded whole and its file closed at open; its next step ends the walk.
  EXPECT_EQ(NextZipEntry(small), ReaderEnd);
}

TEST(ZipRead, DamagedDirectoriesEndTheWalkWithoutHarm) {
  ScratchFolder scratch;
  ZipLayout layout;
  ZipWriter w;
  for (int i = 0; i < 3; ++i) w.Add(ZipMember::Stored("m" + std::to_string(i), "data"));
  const std::string good = w.Build(&layout);
  int windowedMembers = 0;
  const std::string big = ArchiveWithDirectoryOf(70000, &windowedMembers);
  auto damaged = [&](auto change) {
    std::string b = good;
    change(b);
    return b;
  };
  // The walk ends where the directory does only where the headers lead there, and it is
  // read whole only with as many entries as the end record counts.
  struct Case {
    const char* what;
    std::string bytes;
    int open;
    size_t entries;
    bool atEnd;
  } cases[] = {
      {"second header's signature",
       damaged([&](std::string& b) { b[layout.CentralOffsets[1]] = 'X'; }), ReaderOk, 1, false},
      {"name length beyond the directory", damaged([&](std::string& b) {
         // Offset 28 in a central header is the name length; 0xFFFF makes the third header reach
         // past the buffer, so the walk stops after two entries.
         testsupport::Poke16(b, layout.CentralOffsets[2] + 28, 0xFFFF);
       }),
       ReaderOk, 2, false},
      {"directory offset past the end of the file",
       damaged([&](std::string& b) { testsupport::Poke32(b, layout.EndOffset + 16, 0x7FFFFFF0); }),
       ReaderEnd, 0, false},
      {"directory offset behind the end record", damaged([&](std::string& b) {
         // Two bytes past the end record puts the directory after its end, so DirLength is -1; the
         // read length comes to end - (end + 2) + 4 = 2 bytes, too few for any signature.
         testsupport::Poke32(b, layout.EndOffset + 16, layout.EndOffset + 2);
       }),
       ReaderEnd, 0, false},
      {"directory offset at the start",
       damaged([&](std::string& b) { testsupport::Poke32(b, layout.EndOffset + 16, 0); }),
       ReaderEnd, 0, false},
      {"directory offset one byte on", damaged([&](std::string& b) {
         // A misaligned start finds no signature, so no entry is decoded and the position, 0,
         // differs from the directory's length.
         testsupport::Poke32(b, layout.EndOffset + 16, layout.DirectoryOffset + 1);
       }),
       ReaderEnd, 0, false},
      {"directory offset at the end record", damaged([&](std::string& b) {
         // DirLength is 0 and the walk stops at position 0, so atEnd holds, yet the end record
         // counts three entries and none were read.
         testsupport::Poke32(b, layout.EndOffset + 16, layout.EndOffset);
       }),
       ReaderEnd, 0, true},
      {"a count of entries too many",
       damaged([&](std::string& b) { testsupport::Poke16(b, layout.EndOffset + 10, 4); }), ReaderOk,
       3, true},
      {"windowed directory cut short", big.substr(0, 40000) + big.substr(big.size() - 22),
       ReaderEnd, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch.WriteFile("t.zip", c.bytes);
    Listing l = List("t.zip");
    EXPECT_EQ(l.openResult, c.open);
    EXPECT_EQ(l.names.size(), c.entries);
    EXPECT_EQ(l.atEnd, c.atEnd);
    // No damage here yields a whole read: either the walk stops short of the directory's end, or
    // it stops there with fewer entries than the end record counts.
    EXPECT_FALSE(l.whole);
  }
}

// bytes with little-endian fields written over them: each its offset, value and width.
struct Field {
  size_t at;
  uint64_t value;
  int width;
};
// bytes.at raises std::out_of_range for a field reaching past the data rather than writing beyond
// it.
std::string Patched(std::string bytes, std::initializer_list<Field> fields) {
  for (const Field& f : fields)
    for (int i = 0; i < f.width; ++i) bytes.at(f.at + i) = static_cast<char>(f.value >> (8 * i));
  return bytes;
}

// The directory is read whole where the walk ends at the record that counts the entries:
// the end record, or the Zip64 end record that it defers to, as writers do past 65,535
// entries (an archive this reader reads while every size and offset fits in 32 bits).
TEST(ZipRead, TheWalkIsJudgedAtTheRecordThatCountsTheEntries) {
  ScratchFolder scratch;
  auto three = [] {
    ZipWriter w;
    for (int i = 0; i < 3; ++i) w.Add(ZipMember::Stored("m" + std::to_string(i), "data"));
    return w;
  };
  ZipLayout plain, z64;
  const std::string good = three().Build(&plain);
  const std::string zip64 = three().Zip64End().Build(&z64);
  const std::string empty = ZipWriter().Build();
  int windowedMembers = 0;
  const std::string windowed =
      ArchiveWithDirectoryOf(70000, &windowedMembers, ZipWriter().Zip64End());
  // Field offsets as the ZIP format places them: in the end record, entry counts at 8 and 10 and
  // the directory offset at 16; in the Zip64 end record, total entries at 32 and directory offset
  // at 48; in the locator, the record's offset at 8.
  const size_t end = plain.EndOffset, end64 = z64.EndOffset;
  const size_t record = z64.Zip64EndOffset, locator = z64.Zip64LocatorOffset;
  const struct Case {
    const char* what;
    std::string bytes;
    size_t entries;
    bool whole;
  } cases[] = {
      {"the end record counts them", good, 3, true},
      {"no member: only an end record", empty, 0, true},
      {"no member, with a comment", ZipWriter().Comment("leer").Build(), 0, true},
      {"no member, but one counted", Patched(empty, {{10, 1, 2}}), 0, false},
      {"no member, the directory said to lie behind the end record", Patched(empty, {{16, 5, 4}}),
       0, false},
      {"the end record points at itself and counts none",
       Patched(good, {{end + 8, 0, 2}, {end + 10, 0, 2}, {end + 16, end, 4}}), 0, true},
      {"the end record points at itself and counts them", Patched(good, {{end + 16, end, 4}}), 0,
       false},
      {"a Zip64 end record counts them", zip64, 3, true},
      {"a Zip64 end record counts them, the directory windowed", windowed,
       static_cast<size_t>(windowedMembers), true},
      {"a Zip64 end record counts one more", Patched(zip64, {{record + 32, 4, 8}}), 3, false},
      {"a Zip64 end record counts one less", Patched(zip64, {{record + 32, 2, 8}}), 3, false},
      {"a Zip64 end record counts 2^32 more",
       Patched(zip64, {{record + 32, (uint64_t{1} << 32) + 3, 8}}), 3, false},
      {"the Zip64 end record's signature zeroed", Patched(zip64, {{record, 0, 4}}), 3, false},
      {"the locator one byte off", Patched(zip64, {{locator + 8, record + 1, 8}}), 3, false},
      {"the locator names itself", Patched(zip64, {{locator + 8, locator, 8}}), 3, false},
      {"the locator names the last place 64 bits hold",
       Patched(zip64, {{locator + 8, ~uint64_t{0}, 8}}), 3, false},
      {"the directory offset one byte on, with Zip64",
       Patched(zip64, {{end64 + 16, z64.DirectoryOffset + 1, 4}}), 0, false},
      {"the second header's signature zeroed, with Zip64",
       Patched(zip64, {{z64.CentralOffsets[1], 0, 4}}), 1, false},
      // The end record's directory offset left to the Zip64 end record.
      {"the Zip64 end record holds the directory offset",
       Patched(zip64, {{end64 + 16, Zip64Marker, 4}}), 3, true},
      {"the Zip64 end record holds the directory offset, the directory windowed",
       Patched(windowed, {{windowed.size() - EndRecord::Size + 16, Zip64Marker, 4}}),
       static_cast<size_t>(windowedMembers), true},
      {"the Zip64 end record's directory offset one byte on",
       Patched(zip64, {{end64 + 16, Zip64Marker, 4}, {record + 48, z64.DirectoryOffset + 1, 8}}), 0,
       false},
      {"the Zip64 end record's directory offset past 32 bits",
       Patched(zip64, {{end64 + 16, Zip64Marker, 4},
                       {record + 48, (uint64_t{1} << 32) + z64.DirectoryOffset, 8}}),
       0, false},
      {"the end record's offset is the marker, no Zip64 end record",
       Patched(good, {{end + 16, Zip64Marker, 4}}), 0, false},
      // The Zip64 records cut out: the end record's 0xFFFF stands alone, and counts no 3.
      {"the end record's 0xFFFF without a Zip64 end record",
       zip64.substr(0, record) + zip64.substr(end64), 3, false},
  };
  // A record named by the locator is taken only if its fixed part ends before the locator and it
  // carries its signature; one byte off, the locator itself and the largest 64-bit value all fail,
  // leaving the directory's end at -1, so no walk is whole. With the Zip64 records cut out, 3 read
  // is not the end record's 0xFFFF.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch.WriteFile("t.zip", c.bytes);
    Listing l = List("t.zip");
    EXPECT_EQ(l.names.size(), c.entries);
    EXPECT_EQ(l.whole, c.whole);
  }
}

// Writers that do not use Zip64 keep the count of entries in all modulo 65,536.
TEST(ZipRead, ACountPast65535IsTakenModulo65536) {
  ScratchFolder scratch;
  // 65,540 members are 4 past 65,536, so the end record's 16-bit count wraps to 4, and the
  // directory is many windows long.
  constexpr int kMembers = 65536 + 4;
  ZipWriter w;
  for (int i = 0; i < kMembers; ++i) w.Add(ZipMember::Stored("e" + std::to_string(i), ""));
  ZipLayout layout;
  std::string bytes = w.Build(&layout);
  const struct Case {
    const char* what;
    uint16_t count;
    bool whole;
  } cases[] = {{"wrapped", 4, true},
               {"wrapped, one more", 5, false},
               {"wrapped, one less", 3, false},
               {"held at 0xFFFF", 0xFFFF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the total-entries field changes; the walk still reads every member, and EntriesRead &
    // 0xFFFF is 4, so only a count of 4 is whole and 0xFFFF is not read as "many".
    testsupport::Poke16(bytes, layout.EndOffset + 10, c.count);
    scratch.WriteFile("t.zip", bytes);
    Listing l = List("t.zip");
    ASSERT_EQ(l.names.size(), static_cast<size_t>(kMembers));
    EXPECT_EQ(l.names.back(), "e" + std::to_string(kMembers - 1));
    EXPECT_EQ(l.whole, c.whole);
  }
}

TEST(ZipRead, WindowedDirectoryWhoseTailRunsOutEndsCleanly) {
  ScratchFolder scratch;
  // The end record's offset points into the middle of a large directory whose end has been
  // cut away: the last slide reads less than it consumed, and stale bytes must not be
  // taken for headers.
  int members = 0;
  std::string big = ArchiveWithDirectoryOf(130000, &members);
  // Cuts 30,000 bytes just before the end record and puts the record back; its offset still names
  // the directory's start, but the directory's tail is gone.
  std::string bytes = big.substr(0, big.size() - 22 - 30000);
  std::string end = big.substr(big.size() - 22);
  scratch.WriteFile("t.zip", bytes + end);
  Listing l = List("t.zip");
  EXPECT_EQ(l.openResult, ReaderOk);
  EXPECT_EQ(l.lastResult, ReaderEnd);
  EXPECT_FALSE(l.atEnd);
  // Whatever comes out before the walk stops must be the members in order, none decoded from bytes
  // the window never read.
  EXPECT_LT(l.names.size(), static_cast<size_t>(members));
  for (size_t i = 0; i < l.names.size(); ++i)
    ASSERT_EQ(l.names[i].rfind("m" + std::to_string(i) + "_", 0), 0u) << i;
}

TEST(ZipRead, IsZipArchive) {
  ScratchFolder scratch;
  const std::string zip = ZipWriter().Add(ZipMember::Stored("a.txt", "x")).Build();
  const std::string& body = zip;
  struct Case {
    const char* what;
    std::string bytes;
    bool accepted;
  } cases[] = {
      {"archive", zip, true},
      {"an archive of no members", ZipWriter().Build(), true},
      {"nine bytes of a local header", zip.substr(0, 9), false},
      {"text", "just some text", false},
      {"DOS image ending at a local header", testsupport::DosStub(1000, 1000) + body, true},
      {"DOS image ending one byte before one", testsupport::DosStub(999, 1000) + body, true},
      {"DOS image ending two bytes before one", testsupport::DosStub(998, 1000) + body, false},
      {"DOS image of whole pages", testsupport::DosStub(1024, 1024) + body, true},
      {"DOS program without an archive", testsupport::DosStub(1000, 2000), false},
      {"DOS header with no pages", testsupport::DosStub(0, 600) + body, false},
  };
  // A DOS image ends at pages times 512 when the last-page count is 0, else at the pages before
  // the last plus the bytes used in it, e.g. 2 pages with 488 bytes gives 1000. A local header
  // must start there or one byte later, so 998 fails where 999 passes; no pages gives an end of 0
  // or less, refused. Nine bytes fail because fewer than 10 came in.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch.WriteFile("t.zip", c.bytes);
    EXPECT_EQ(IsZipArchive("t.zip"), c.accepted);
  }
  scratch.WriteFile("nodot", zip);
  EXPECT_FALSE(IsZipArchive("nodot"));
  EXPECT_FALSE(IsZipArchive("absent.zip"));
  // A name longer than MaxNameLength is refused before any file is touched.
  EXPECT_FALSE(IsZipArchive(std::string(300, 'a').append(".zip").c_str()));

  // An archive behind a DOS program lists with the offsets from the start of the file.
  ZipLayout layout;
  std::string inner = ZipWriter().Prefix(testsupport::DosStub(700, 700)).Add(ZipMember::Stored("in.txt", "y")).Build(&layout);
  scratch.WriteFile("sfx.exe", inner);
  EXPECT_TRUE(IsZipArchive("sfx.exe"));
  Listing l = List("sfx.exe");
  ASSERT_EQ(l.names.size(), 1u);
  // HeaderOffset is passed on as the central header stores it, counted from the start of the file,
  // so the 700-byte image shows in it.
  EXPECT_EQ(l.offsets[0], 700u);
}

TEST(ZipRead, AFolderNamedLikeAnArchiveIsRefusedAndBecomesCurrent) {
  ScratchFolder scratch;
  std::filesystem::create_directory("data.zip");
  // The trailing backslash is dropped, the folder change succeeds, and the result is false with
  // the process left in that folder.
  EXPECT_FALSE(IsZipArchive("data.zip\\"));
  EXPECT_EQ(std::filesystem::current_path().filename(), "data.zip");
}
