// The ZIP directory reader: tells whether a file is a ZIP archive (also one behind a DOS
// program image), finds the end-of-central-directory record, and hands out the central
// directory one entry at a time in a cursor owned by the caller.
//
// The cursor holds all of the reader's state, so several cursors can be open at once; one
// cursor belongs to one caller. Memory per cursor is bounded by DirWindowSize: a larger
// directory is read through a sliding window, the archive kept open meanwhile.
#pragma once

#include <cstdint>

#include "archive/packdefs.h"
#include "rtl/UntypedFile.h"

namespace archive {

inline constexpr uint32_t EndSearchBlock = 4096;
inline constexpr uint16_t DirWindowSize = 64000;

// Results of OpenZipDirectory and NextZipEntry.
inline constexpr int ReaderOk = 0;
inline constexpr int ReaderEnd = 1;
inline constexpr int ReaderOpenFailed = -1;
inline constexpr int ReaderNoDirectory = -2;

// The cursor and its current entry. Hand it zeroed to OpenZipDirectory.
struct TZipDirEntry {
  uint8_t* DirBuffer = nullptr;  // the loaded directory; nullptr when the cursor is closed
  uint16_t DirBufferSize = 0;    // DirWindowSize: windowed reading, the archive kept open
  uint16_t DirPosition = 0;      // offset of the next central header in the buffer
  uint32_t DosDateTime = 0;      // DOS time in the low word, date in the high word
  uint32_t UncompressedSize = 0;
  uint32_t CompressedSize = 0;
  uint32_t HeaderOffset = 0;  // of the local header, from the start of the file
  uint32_t FileCrc = 0;
  char MemberName[MaxNameLength + 1] = {};  // "/" turned into "\", cut at 259
  uint16_t Method = 0;
  uint16_t Attributes = 0;  // DOS attributes when made on MS-DOS, else 0
  uint16_t Flags = 0;
  // What DirectoryReadWhole judges by, kept as the walk goes: how far from its start the
  // directory ends (where the end record stands, or the Zip64 end record that it defers
  // to; -1 when that is before the start or nowhere), how many entries that record counts
  // (the end record's 16 bits wrap), the entries decoded, and whether the walk ended
  // exactly where the directory ends rather than at a damaged header.
  int64_t DirLength = -1;
  uint64_t DirEntries = 0;
  bool Zip64End = false;
  uint64_t EntriesRead = 0;
  bool AtDirectoryEnd = false;
};

// True for a file that begins with a local header, or with a DOS program image followed
// by one, or with an end record (an archive of no members). A name without any "." is
// refused. A name (less one trailing "\") that is an
// existing folder is refused and becomes the current folder.
bool IsZipArchive(const char* name);

// Opens the directory of the archive and decodes the first entry into entry. The directory
// begins where the end record says; where that is the Zip64 marker, where the Zip64 end
// record (named by a locator right before the end record) says, when that fits 32 bits.
// May raise rtl::EInOutError when the archive's size cannot be measured.
int OpenZipDirectory(const char* name, TZipDirEntry& entry);
// Decodes the next entry; any result but ReaderOk closes the cursor. ReaderEnd comes at the
// end of the directory and at a damaged header alike; DirectoryReadWhole tells them apart.
int NextZipEntry(TZipDirEntry& entry);
// Frees the buffer and closes a kept archive; harmless on a closed cursor.
void CloseZipDirectory(TZipDirEntry& entry);

// True once the walk has read the directory whole: it ended exactly where the end record
// stands, or, where a Zip64 locator stands right before the end record, where the Zip64 end
// record that it names stands, having decoded as many entries as that record counts (the
// end record's count taken modulo 65,536). An archive of no entries, only its end record,
// is read whole. False while the walk goes on.
bool DirectoryReadWhole(const TZipDirEntry& entry);

// Decodes the header at DirPosition and moves past it (sliding the window when needed);
// ReaderOk or ReaderEnd. Leaves the cursor open either way.
int ParseCentralEntry(TZipDirEntry& entry);

// header: the first 10 bytes of file, which begin with "MZ". True when a local header
// stands at the end of the DOS image or one byte behind it. Reuses header as its buffer.
bool HasArchiveAfterStub(uint8_t (&header)[10], rtl::UntypedFile& file);

// Makes path the current folder; the run-time library's I/O result, 0 for a folder.
int TryChangeFolder(const char* path);

}  // namespace archive
