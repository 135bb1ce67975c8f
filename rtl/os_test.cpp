/*
 * Checks the rtl::os calls through their public interface. Each test runs in its own
 * ScratchFolder, and relative names used in the tests land there, as the checks through
 * scratch.ReadFile rely on. File tests run in a fixed order: create, write, close, reopen, then
 * seek and read, so each step depends on the one before. Paths use backslashes throughout, also
 * off Windows, and results are compared with the seam's own error constants. Listing tests gather
 * FolderListing output into a map from name to attributes.
 */
#include "rtl/os.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "tests/support/ScratchFolder.h"

namespace os = rtl::os;
using testsupport::ScratchFolder;

namespace {

// Gives n bytes from a fixed pseudo-random sequence. The state advances once per byte and bits 16
// to 23 become the byte, so every call with the same n gives the same bytes, and a byte read back
// at the wrong offset shows up as a mismatch.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 12345;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

}  // namespace

TEST(OsSeam, FileBytesRoundTripWithSeekAndSize) {
  ScratchFolder scratch;
  const std::string data = Pattern(100000);
  os::File f;
  ASSERT_EQ(os::CreateReadWrite("data.bin", f), os::kOk);
  uint32_t put = 0;
  ASSERT_EQ(os::Write(f, data.data(), static_cast<uint32_t>(data.size()), put), os::kOk);
  EXPECT_EQ(put, data.size());
  ASSERT_EQ(os::Close(f), os::kOk);
  EXPECT_FALSE(f.IsOpen());

  ASSERT_EQ(os::OpenRead("data.bin", f), os::kOk);
  int64_t size = 0;
  ASSERT_EQ(os::Size(f, size), os::kOk);
  EXPECT_EQ(size, 100000);
  // 99990 leaves 10 of the 100000 bytes, so a 32-byte read must come back with got 10, and the
  // next read with got 0.
  ASSERT_EQ(os::Seek(f, 99990), os::kOk);
  char tail[32];
  uint32_t got = 0;
  ASSERT_EQ(os::Read(f, tail, sizeof tail, got), os::kOk);
  EXPECT_EQ(got, 10u);  // a short read at the end is no error
  EXPECT_EQ(std::string(tail, got), data.substr(99990));
  ASSERT_EQ(os::Read(f, tail, sizeof tail, got), os::kOk);
  EXPECT_EQ(got, 0u);
  ASSERT_EQ(os::Seek(f, 0), os::kOk);
  std::string back(data.size(), '\0');
  ASSERT_EQ(os::Read(f, back.data(), static_cast<uint32_t>(back.size()), got), os::kOk);
  EXPECT_EQ(back, data);
  ASSERT_EQ(os::Close(f), os::kOk);
  // The first Close marked the File closed, so a second Close reports kInvalidHandle instead of
  // reaching the system with the old handle.
  EXPECT_EQ(os::Close(f), os::kInvalidHandle);
}

TEST(OsSeam, CreateTruncatesAndReadOnlyOpenDoesNotWrite) {
  ScratchFolder scratch;
  scratch.WriteFile("t.txt", "longer old contents");
  os::File f;
  ASSERT_EQ(os::CreateReadWrite("t.txt", f), os::kOk);
  uint32_t put = 0;
  ASSERT_EQ(os::Write(f, "new", 3, put), os::kOk);
  os::Close(f);
  EXPECT_EQ(scratch.ReadFile("t.txt"), "new");

  ASSERT_EQ(os::OpenRead("t.txt", f), os::kOk);
  // A handle opened for reading only must refuse the write, and the following check confirms that
  // the file still holds "new".
  EXPECT_NE(os::Write(f, "x", 1, put), os::kOk);
  os::Close(f);
  EXPECT_EQ(scratch.ReadFile("t.txt"), "new");
}

TEST(OsSeam, MissingFileAndMissingPathAreToldApart) {
  ScratchFolder scratch;
  os::File f;
  EXPECT_EQ(os::OpenRead("absent.bin", f), os::kFileNotFound);
  EXPECT_FALSE(f.IsOpen());
  // The missing part decides the code: an absent folder on the way gives kPathNotFound, while an
  // absent last name gives kFileNotFound.
  EXPECT_EQ(os::OpenRead("nofolder\\absent.bin", f), os::kPathNotFound);
  EXPECT_EQ(os::CreateReadWrite("nofolder\\new.bin", f), os::kPathNotFound);
  EXPECT_EQ(os::EraseFile("absent.bin"), os::kFileNotFound);
}

TEST(OsSeam, FoldersAreMadeEnteredAndRemovedWithBackslashPaths) {
  ScratchFolder scratch;
  ASSERT_EQ(os::MakeFolder("a"), os::kOk);
  EXPECT_EQ(os::MakeFolder("a"), os::kAlreadyExists);
  ASSERT_EQ(os::MakeFolder("a\\b"), os::kOk);
  // Folder x does not exist, so making x\y fails with kPathNotFound rather than making both
  // levels.
  EXPECT_EQ(os::MakeFolder("x\\y"), os::kPathNotFound);

  uint32_t attributes = 0;
  ASSERT_EQ(os::GetAttributes("a\\b", attributes), os::kOk);
  EXPECT_TRUE(attributes & os::kAttrDirectory);

  os::File f;
  ASSERT_EQ(os::CreateReadWrite("a\\b\\c.txt", f), os::kOk);
  os::Close(f);
  // Opening a folder as a file is refused, as Windows refuses it.
  EXPECT_EQ(os::OpenRead("a\\b", f), os::kAccessDenied);

  ASSERT_EQ(os::ChangeFolder("a\\b"), os::kOk);
  std::string here;
  ASSERT_EQ(os::CurrentFolder(here), os::kOk);
  // The separator is taken from the reported path itself, so the check passes whether
  // CurrentFolder ends in a\b or in a/b.
  EXPECT_EQ(here.substr(here.size() - 3), std::string("a") + here[here.size() - 2] + "b");
  ASSERT_EQ(os::OpenRead("c.txt", f), os::kOk);
  os::Close(f);
  EXPECT_NE(os::ChangeFolder("c.txt"), os::kOk);
  EXPECT_NE(os::ChangeFolder("nowhere"), os::kOk);

  // Goes back to the scratch folder, so the relative names below resolve from there again and not
  // from a\b.
  ASSERT_EQ(os::ChangeFolder(scratch.Path().string().c_str()), os::kOk);
  EXPECT_NE(os::RemoveFolder("a\\b"), os::kOk);  // not empty
  ASSERT_EQ(os::EraseFile("a\\b\\c.txt"), os::kOk);
  EXPECT_EQ(os::RemoveFolder("a\\b"), os::kOk);
  // Checked through ScratchFolder with a forward slash, apart from the seam's own path handling.
  EXPECT_FALSE(scratch.Exists("a/b"));
}

TEST(OsSeam, ReadOnlyAttributeRefusesWriting) {
  ScratchFolder scratch;
  scratch.WriteFile("ro.txt", "keep");
  // With the read-only attribute set, creating over the file, opening it for writing and erasing
  // it must all give kAccessDenied, and the contents must stay.
  ASSERT_EQ(os::SetAttributes("ro.txt", os::kAttrReadOnly), os::kOk);
  uint32_t attributes = 0;
  ASSERT_EQ(os::GetAttributes("ro.txt", attributes), os::kOk);
  EXPECT_TRUE(attributes & os::kAttrReadOnly);
  os::File f;
  EXPECT_EQ(os::CreateReadWrite("ro.txt", f), os::kAccessDenied);
  EXPECT_EQ(os::OpenReadWrite("ro.txt", f), os::kAccessDenied);
  EXPECT_EQ(os::EraseFile("ro.txt"), os::kAccessDenied);
  EXPECT_EQ(scratch.ReadFile("ro.txt"), "keep");
  ASSERT_EQ(os::OpenRead("ro.txt", f), os::kOk);
  os::Close(f);
  // Clearing the attribute must make creating over the file succeed again, and the scratch folder
  // is left without a read-only file.
  ASSERT_EQ(os::SetAttributes("ro.txt", 0), os::kOk);
  ASSERT_EQ(os::CreateReadWrite("ro.txt", f), os::kOk);
  os::Close(f);
}

// 1 January 2000 10:00:00, packed the DOS way: date in the high word, time in the low.
TEST(OsSeam, LastWriteTimeIsSetAndReadOnTheLocalClock) {
  ScratchFolder scratch;
  // The date word 20<<9 | 1<<5 | 1 and the time word 10<<11 unpack below to year 20+1980=2000,
  // month 1, day 1, hour 10, minute 0 and second 0*2=0.
  const uint32_t packed = ((20u << 9 | 1u << 5 | 1u) << 16) | (10u << 11);
  const uint16_t date = packed >> 16, time = packed & 0xFFFF;
  os::LocalTime t{static_cast<uint16_t>((date >> 9) + 1980), static_cast<uint16_t>((date >> 5) & 15),
                  static_cast<uint16_t>(date & 31),          static_cast<uint16_t>(time >> 11),
                  static_cast<uint16_t>((time >> 5) & 63),   static_cast<uint16_t>((time & 31) * 2)};
  os::File f;
  ASSERT_EQ(os::CreateReadWrite("stamped.txt", f), os::kOk);
  uint32_t put;
  // The byte is written before the stamp is set, so no write on this handle comes after the stamp.
  os::Write(f, "x", 1, put);
  ASSERT_EQ(os::SetLastWriteLocal(f, t), os::kOk);
  ASSERT_EQ(os::Close(f), os::kOk);

  os::LocalTime back;
  // Read back by name after Close; the conversion goes through the local clock both ways, so hour
  // 10 must come back whatever the time zone.
  ASSERT_EQ(os::GetLastWriteLocal("stamped.txt", back), os::kOk);
  EXPECT_EQ(back.year, 2000);
  EXPECT_EQ(back.month, 1);
  EXPECT_EQ(back.day, 1);
  EXPECT_EQ(back.hour, 10);
  EXPECT_EQ(back.minute, 0);
  EXPECT_EQ(back.second, 0);
}

TEST(OsSeam, ImpossibleCalendarTimeIsAnErrorNotACrash) {
  ScratchFolder scratch;
  os::File f;
  ASSERT_EQ(os::CreateReadWrite("zero.txt", f), os::kOk);
  // Month 0 and day 0 name no calendar day, so the seam must return an error code rather than set
  // some time.
  EXPECT_NE(os::SetLastWriteLocal(f, os::LocalTime{1980, 0, 0, 0, 0, 0}), os::kOk);
  os::Close(f);
}

TEST(OsSeam, TickCountAdvancesInMilliseconds) {
  uint32_t a = os::TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  uint32_t b = os::TickCount();
  // The unsigned difference stays correct across a wraparound of the counter, and the bounds allow
  // for slack in the sleep while rejecting a counter kept in other units.
  EXPECT_GE(b - a, 40u);
  EXPECT_LT(b - a, 5000u);
}

namespace {

// name -> attributes of every entry a listing gives.
std::map<std::string, uint32_t> Listed(const std::string& folder) {
  std::map<std::string, uint32_t> all;
  os::FolderListing listing(folder);
  for (os::FolderEntry e; listing.Next(e);) all[e.name] = e.attributes;
  return all;
}

}  // namespace

TEST(OsSeam, FolderListingGivesEveryEntryWithItsLongNameAndAttributes) {
  ScratchFolder scratch;
  scratch.WriteFile("Dlugi plik tekstowy.txt", "x");
  scratch.WriteFile("ro.txt", "x");
  ASSERT_EQ(os::SetAttributes("ro.txt", os::kAttrReadOnly), os::kOk);
  ASSERT_EQ(os::MakeFolder("katalog"), os::kOk);
  scratch.WriteFile("katalog\\w.exe", "x");
  const std::string here = scratch.Path().string();
  // Each folder is listed as given and again with a trailing slash where it lacks one, and both
  // spellings must yield the same entries.
  for (const std::string& folder : {here, here + (here.back() == '/' ? "" : "/")}) {
    SCOPED_TRACE(folder);
    std::map<std::string, uint32_t> all = Listed(folder);
    // Only the directory, read-only and reparse bits are compared; any other bits an entry carries
    // are masked off first.
    constexpr uint32_t kKinds = os::kAttrDirectory | os::kAttrReadOnly | os::kAttrReparsePoint;
    for (auto& [name, attributes] : all) attributes &= kKinds;
    EXPECT_EQ(all, (std::map<std::string, uint32_t>{{".", os::kAttrDirectory},
                                                    {"..", os::kAttrDirectory},
                                                    {"Dlugi plik tekstowy.txt", 0},
                                                    {"katalog", os::kAttrDirectory},
                                                    {"ro.txt", os::kAttrReadOnly}}));
  }
  // A relative folder name with a final backslash lists that subfolder's contents.
  EXPECT_EQ(Listed("katalog\\").count("w.exe"), 1u);
  // The read-only attribute is cleared before the scratch folder is removed.
  ASSERT_EQ(os::SetAttributes("ro.txt", 0), os::kOk);
}

TEST(OsSeam, FolderListingOfAMissingFolderGivesNothing) {
  ScratchFolder scratch;
  os::FolderListing listing("brak\\");
  os::FolderEntry e;
  // Next keeps returning false after the first empty answer, not just the first time it is called.
  EXPECT_FALSE(listing.Next(e));
  EXPECT_FALSE(listing.Next(e));
  scratch.WriteFile("plik", "x");
  // A file named as if it were a folder lists nothing, not the file itself.
  EXPECT_TRUE(Listed("plik\\").empty());
}

#ifndef _WIN32
// Wine makes no links from Windows programs; there the installer's tests list links made
// from outside.
TEST(OsSeam, FolderListingMarksLinksWithTheReparseFlag) {
  ScratchFolder scratch;
  ASSERT_EQ(os::MakeFolder("a"), os::kOk);
  scratch.WriteFile("f", "x");
  // Three links are made inside a: one back to the scratch folder, one to the file f, and one to a
  // target that does not exist.
  ASSERT_EQ(::symlink("..", (scratch.Path() / "a" / "petla").c_str()), 0);
  ASSERT_EQ(::symlink("../f", (scratch.Path() / "a" / "plik").c_str()), 0);
  ASSERT_EQ(::symlink("nigdzie", (scratch.Path() / "a" / "zerwany").c_str()), 0);
  std::map<std::string, uint32_t> all = Listed("a\\");
  // A link to a folder must carry exactly the directory and reparse flags, with no other bit set.
  EXPECT_EQ(all["petla"], os::kAttrDirectory | os::kAttrReparsePoint);
  // Links to a file, or to nothing, carry the reparse flag without the directory flag; other bits
  // are not compared here.
  EXPECT_EQ(all["plik"] & (os::kAttrDirectory | os::kAttrReparsePoint), os::kAttrReparsePoint);
  EXPECT_EQ(all["zerwany"] & (os::kAttrDirectory | os::kAttrReparsePoint), os::kAttrReparsePoint);
}
#endif

TEST(OsSeam, DriveTypes) {
#ifdef _WIN32
  // On Windows, C: is expected to be a fixed drive and y: to be absent; elsewhere, drive letters
  // have no root.
  EXPECT_EQ(os::DriveType("c:\\"), os::kDriveFixed);
  EXPECT_EQ(os::DriveType("y:\\"), os::kDriveNoRoot);
#else
  EXPECT_EQ(os::DriveType("c:\\"), os::kDriveNoRoot);
#endif
}
