#include "archive/ZipRead.h"

#include <cstring>
#include <new>

#include "archive/packdefs.h"
#include "rtl/FolderChange.h"
#include "rtl/Memory.h"
#include "rtl/SysUtils.h"

namespace archive {
namespace {

// Behind the window of a windowed cursor, in the same allocation: the archive kept open,
// how many bytes of the window hold data read from it, and how many directory bytes the
// slides moved out ahead of the window. Bytes behind the valid ones were never read (a
// directory offset beyond the end, or the last slide at the end of the file), so the walk
// does not decode them.
struct SaveArea {
  rtl::UntypedFile File;
  uint32_t ValidBytes = 0;
  uint64_t SlidOut = 0;
};

// The DOS program header: bytes used in the image's last 512-byte page, and its pages.
constexpr int DosLastPageBytesAt = 2;
constexpr int DosPagesAt = 4;

// Closes a file that is still open when the guard goes, as it does when an exception leaves
// the function that opened it; Release once another owner holds the file.
class CloseGuard {
 public:
  explicit CloseGuard(rtl::UntypedFile& file) : file_(&file) {}
  ~CloseGuard() {
    try {
      if (file_ && file_->IsOpen()) file_->Close();
    } catch (...) {  // may run while an exception unwinds: never raise again
    }
  }
  CloseGuard(const CloseGuard&) = delete;
  CloseGuard& operator=(const CloseGuard&) = delete;
  void Release() { file_ = nullptr; }

 private:
  rtl::UntypedFile* file_;
};

bool IsWindowed(const TZipDirEntry& entry) { return entry.DirBufferSize == DirWindowSize; }

SaveArea& Save(const TZipDirEntry& entry) {
  return *reinterpret_cast<SaveArea*>(entry.DirBuffer + DirWindowSize);
}

uint8_t* AllocateBuffer(uint32_t size, bool windowed) {
  size_t bytes = windowed ? DirWindowSize + sizeof(SaveArea) : size;
  auto* buffer = static_cast<uint8_t*>(rtl::AllocateZeroed(bytes));
  if (windowed) new (buffer + DirWindowSize) SaveArea();
  return buffer;
}

void FreeBuffer(TZipDirEntry& entry) {
  if (IsWindowed(entry)) Save(entry).~SaveArea();
  rtl::Release(entry.DirBuffer);
  entry.DirBuffer = nullptr;
}

// The bytes of the buffer that hold directory data.
uint32_t DataEnd(const TZipDirEntry& entry) {
  return IsWindowed(entry) ? Save(entry).ValidBytes : entry.DirBufferSize;
}

// How far the walk has come from the start of the directory.
uint64_t WalkPosition(const TZipDirEntry& entry) {
  return (IsWindowed(entry) ? Save(entry).SlidOut : 0) + entry.DirPosition;
}

// Ends the walk where it stands, noting whether that is exactly where the directory ends.
int EndWalk(TZipDirEntry& entry) {
  entry.AtDirectoryEnd =
      entry.DirLength >= 0 && WalkPosition(entry) == static_cast<uint64_t>(entry.DirLength);
  return ReaderEnd;
}

bool HeaderFits(const uint8_t* h, uint32_t remain) {
  return remain >= CentralHeader::Size && CentralHeader::Decode(h).Extent() <= remain;
}

// Moves the unread tail to the front and fills the window behind it from the archive.
bool SlideWindow(TZipDirEntry& entry) {
  SaveArea& save = Save(entry);
  uint32_t tail = save.ValidBytes - entry.DirPosition;
  std::memmove(entry.DirBuffer, entry.DirBuffer + entry.DirPosition, tail);
  save.SlidOut += entry.DirPosition;
  entry.DirPosition = 0;
  save.ValidBytes = tail;
  uint32_t got = 0;
  if (save.File.BlockRead(entry.DirBuffer + tail, DirWindowSize - tail, got) != 0) return false;
  save.ValidBytes = tail + got;
  return true;
}

// Position of the end record nearest the end of the file, searched block by block
// backwards, and the record; -1 when there is none or the file cannot be read.
int64_t FindEndRecord(rtl::UntypedFile& file, int64_t size, EndRecord& record) {
  uint8_t block[EndSearchBlock];
  int64_t length = size > EndSearchBlock ? EndSearchBlock : size;
  int64_t start = size - length;
  for (;;) {
    uint32_t got = 0;
    if (file.Seek(start) != 0 || file.BlockRead(block, static_cast<uint32_t>(length), got) != 0 ||
        got != length)
      return -1;
    for (int64_t i = length - EndRecord::Size; i >= 0; --i)
      if (HasSignature(block + i, EndOfDirSignature)) {
        record = EndRecord::Decode(block + i);
        return start + i;
      }
    if (start == 0) return -1;
    start -= length - EndRecord::Size;
    if (start < 0) start = 0;
  }
}

// Where the directory of the end record at end begins and ends, and how many entries it
// counts. It ends at the end record, or, where a Zip64 locator stands right before it, at
// the Zip64 end record that the locator names (End -1 when none stands there); a locator
// that cannot be read counts as none, since the walk of an archive that defers to one never
// ends at the end record. It begins where the end record says, or, where that is the
// marker, where the Zip64 end record says, if that fits 32 bits (else no directory is read).
struct DirectoryBounds {
  uint32_t Offset;
  int64_t End;
  uint64_t Entries;
  bool Zip64;
};

DirectoryBounds FindDirectoryBounds(rtl::UntypedFile& file, int64_t end, const EndRecord& record) {
  DirectoryBounds found{record.DirectoryOffset, end, record.Entries, false};
  const int64_t locatorAt = end - Zip64Locator::Size;
  uint8_t locator[Zip64Locator::Size];
  uint32_t got = 0;
  if (locatorAt < 0 || file.Seek(locatorAt) != 0 ||
      file.BlockRead(locator, sizeof locator, got) != 0 || got != sizeof locator ||
      !HasSignature(locator, Zip64LocatorSignature))
    return found;
  found = {record.DirectoryOffset, -1, 0, true};
  // The record's fixed part lies before its locator.
  const uint64_t at = Zip64Locator::Decode(locator).RecordOffset;
  if (locatorAt < Zip64EndRecord::Size ||
      at > static_cast<uint64_t>(locatorAt - Zip64EndRecord::Size))
    return found;
  uint8_t zip64[Zip64EndRecord::Size];
  if (file.Seek(static_cast<int64_t>(at)) != 0 || file.BlockRead(zip64, sizeof zip64, got) != 0 ||
      got != sizeof zip64 || !HasSignature(zip64, Zip64EndSignature))
    return found;
  const Zip64EndRecord zip64End = Zip64EndRecord::Decode(zip64);
  found.End = static_cast<int64_t>(at);
  found.Entries = zip64End.Entries;
  if (record.DirectoryOffset == Zip64Marker && zip64End.DirectoryOffset <= UINT32_MAX)
    found.Offset = static_cast<uint32_t>(zip64End.DirectoryOffset);
  return found;
}

}  // namespace

int TryChangeFolder(const char* path) { return static_cast<int>(rtl::ChangeFolderResult(path)); }

bool HasArchiveAfterStub(uint8_t (&header)[10], rtl::UntypedFile& file) {
  int64_t pages = ReadLe16(header + DosPagesAt);
  int64_t last = ReadLe16(header + DosLastPageBytesAt);
  int64_t end = last == 0 ? pages * 512 : (pages - 1) * 512 + last;
  if (end <= 0) return false;
  uint32_t got = 0;
  if (file.Seek(end) != 0 || file.BlockRead(header, sizeof header, got) != 0 || got < 4)
    return false;
  if (HasSignature(header, LocalHeaderSignature)) return true;
  return got >= 5 && HasSignature(header + 1, LocalHeaderSignature);
}

bool IsZipArchive(const char* name) {
  size_t length = std::strlen(name);
  if (length > MaxNameLength || !std::strchr(name, '.')) return false;
  char copy[MaxNameLength + 1];
  std::memcpy(copy, name, length + 1);
  if (length > 0 && copy[length - 1] == '\\') copy[length - 1] = '\0';
  if (TryChangeFolder(copy) == 0) return false;  // a folder, which stays current

  rtl::UntypedFile file;
  if (file.Reset(copy) != 0) return false;
  CloseGuard guard(file);
  uint8_t header[10];
  uint32_t got = 0;
  bool result = false;
  if (file.BlockRead(header, sizeof header, got) == 0) {
    // An archive of no members begins with its end record.
    if (got == sizeof header &&
        (HasSignature(header, LocalHeaderSignature) || HasSignature(header, EndOfDirSignature)))
      result = true;
    else if (got > 2 && header[0] == 'M' && header[1] == 'Z')
      result = HasArchiveAfterStub(header, file);
  }
  file.Close();
  return result;
}

int OpenZipDirectory(const char* name, TZipDirEntry& entry) {
  entry.DirBuffer = nullptr;
  entry.DirLength = -1;
  entry.DirEntries = 0;
  entry.Zip64End = false;
  entry.EntriesRead = 0;
  entry.AtDirectoryEnd = false;
  rtl::UntypedFile file;
  if (file.Reset(name) != 0) return ReaderOpenFailed;
  CloseGuard guard(file);
  int64_t size = 0;
  if (uint32_t error = file.FileSize(size); error != 0) {
    file.Close();
    throw rtl::EInOutError(error);
  }
  EndRecord record;
  int64_t end = size == 0 ? -1 : FindEndRecord(file, size, record);
  if (end < 0) {
    file.Close();
    return ReaderOpenFailed;
  }
  const DirectoryBounds bounds = FindDirectoryBounds(file, end, record);
  const uint32_t offset = bounds.Offset;
  entry.DirLength = bounds.End >= offset ? bounds.End - offset : -1;
  entry.DirEntries = bounds.Entries;
  entry.Zip64End = bounds.Zip64;
  if (end < CentralHeader::Size) {
    // No room for a header before it: the walk, over before it begins, stands at the
    // directory's start.
    entry.AtDirectoryEnd = entry.DirLength == 0;
    file.Close();
    return ReaderNoDirectory;
  }

  // The directory and the end record's signature; an offset behind the end record wraps
  // to a large length and is read windowed.
  uint32_t length = static_cast<uint32_t>(end) - offset + 4;
  bool windowed = length >= DirWindowSize;
  entry.DirBufferSize = windowed ? DirWindowSize : static_cast<uint16_t>(length);
  entry.DirPosition = 0;
  entry.DirBuffer = AllocateBuffer(entry.DirBufferSize, windowed);
  uint32_t got = 0;
  if (file.Seek(offset) != 0 || file.BlockRead(entry.DirBuffer, entry.DirBufferSize, got) != 0) {
    FreeBuffer(entry);
    file.Close();
    return ReaderOpenFailed;
  }
  if (windowed) {
    Save(entry).File = file;
    guard.Release();
    Save(entry).ValidBytes = got;
  } else {
    entry.DirBufferSize = static_cast<uint16_t>(got);  // the directory ends where the data does
    file.Close();
  }
  int result = ParseCentralEntry(entry);
  if (result != ReaderOk) CloseZipDirectory(entry);
  return result;
}

int ParseCentralEntry(TZipDirEntry& entry) {
  if (IsWindowed(entry)) {
    uint32_t remain = DataEnd(entry) - entry.DirPosition;
    if (!HeaderFits(entry.DirBuffer + entry.DirPosition, remain) && !SlideWindow(entry))
      return EndWalk(entry);
  }
  const uint8_t* h = entry.DirBuffer + entry.DirPosition;
  uint32_t remain = DataEnd(entry) - entry.DirPosition;
  if (remain >= 4 && HasSignature(h, EndOfDirSignature)) return EndWalk(entry);
  if (remain < CentralHeader::Size || !HasSignature(h, CentralHeaderSignature))
    return EndWalk(entry);
  const CentralHeader header = CentralHeader::Decode(h);
  if (header.Extent() > remain) return EndWalk(entry);

  entry.UncompressedSize = header.UncompressedSize;
  entry.CompressedSize = header.CompressedSize;
  // DOS attributes only from an MS-DOS host: the low byte of the external attributes.
  entry.Attributes = header.HostSystem == 0 ? header.ExternalAttributes & 0xFF : 0;
  entry.DosDateTime = header.DosDateTime;
  entry.FileCrc = header.Crc;
  entry.Flags = header.Flags;
  entry.HeaderOffset = header.LocalHeaderOffset;
  entry.Method = header.Method;

  const uint8_t* name = h + CentralHeader::Size;
  int n = 0;
  while (n < header.NameLength && n < MaxNameLength && name[n] != 0) {
    char c = static_cast<char>(name[n]);
    entry.MemberName[n++] = c == '/' ? '\\' : c;
  }
  entry.MemberName[n] = '\0';

  entry.DirPosition = static_cast<uint16_t>(entry.DirPosition + header.Extent());
  ++entry.EntriesRead;
  return ReaderOk;
}

int NextZipEntry(TZipDirEntry& entry) {
  if (!entry.DirBuffer) return ReaderNoDirectory;
  int result = ParseCentralEntry(entry);
  if (result != ReaderOk) CloseZipDirectory(entry);
  return result;
}

bool DirectoryReadWhole(const TZipDirEntry& entry) {
  if (!entry.AtDirectoryEnd) return false;
  return entry.Zip64End ? entry.EntriesRead == entry.DirEntries
                        : (entry.EntriesRead & 0xFFFF) == entry.DirEntries;
}

void CloseZipDirectory(TZipDirEntry& entry) {
  if (!entry.DirBuffer) return;
  if (IsWindowed(entry)) Save(entry).File.Close();  // an error of the close is of no use
  FreeBuffer(entry);
}

}  // namespace archive
