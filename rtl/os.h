// The operating-system seam of the archive reader and the run-time layer.
//
// Every call returns 0 or a system error code in the Windows numbering (2 file not found,
// 3 path not found, 5 access denied, ...), on every host, so callers test one set of codes.
// Names are 8-bit texts passed to the system byte for byte. The POSIX backend turns every
// "\" into "/" at the system call and knows no drive letters ("C:..." is path not found).
//
// Not thread-safe beyond what the system gives: the current folder is process-wide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rtl::os {

// System error codes the callers test for by value.
inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kFileNotFound = 2;
inline constexpr uint32_t kPathNotFound = 3;
inline constexpr uint32_t kAccessDenied = 5;
inline constexpr uint32_t kInvalidHandle = 6;
inline constexpr uint32_t kSharingViolation = 32;
inline constexpr uint32_t kHandleEof = 38;
inline constexpr uint32_t kFileExists = 80;
inline constexpr uint32_t kDiskFull = 112;
inline constexpr uint32_t kNameTooLong = 206;
inline constexpr uint32_t kAlreadyExists = 183;
inline constexpr uint32_t kDirectoryName = 267;  // a file where a folder was expected
inline constexpr uint32_t kGeneralFailure = 31;

// File attributes, DOS numbering.
inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrHidden = 0x02;
inline constexpr uint32_t kAttrSystem = 0x04;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;
inline constexpr uint32_t kAttrNormal = 0x80;
inline constexpr uint32_t kAttrReparsePoint = 0x400;  // a link: symbolic link or junction

// An open file; holds the system handle (a HANDLE or a descriptor). Plain value: whoever
// opened it closes it.
struct File {
  intptr_t handle = -1;
  bool IsOpen() const { return handle != -1; }
};

// A calendar time as the local clock reads it (fields as in SYSTEMTIME).
struct LocalTime {
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Opens an existing file read-only, sharing reading and writing with others.
uint32_t OpenRead(const char* name, File& file);
// Opens an existing file for reading and writing, shared; no creation.
uint32_t OpenReadWrite(const char* name, File& file);
// Creates a file, truncating an existing one, for reading and writing, shared, normal
// attributes.
uint32_t CreateReadWrite(const char* name, File& file);
// Reads up to n bytes; got is the count read (0 at the end of the file, which is no error).
uint32_t Read(File file, void* buffer, uint32_t n, uint32_t& got);
// Writes n bytes; put is the count written.
uint32_t Write(File file, const void* buffer, uint32_t n, uint32_t& put);
// Moves the position to pos bytes from the start.
uint32_t Seek(File file, int64_t pos);
uint32_t Tell(File file, int64_t& pos);
uint32_t Size(File file, int64_t& size);
// Closes and resets the handle; closing a file that is not open gives kInvalidHandle.
uint32_t Close(File& file);

uint32_t EraseFile(const char* name);
uint32_t MakeFolder(const char* name);
uint32_t RemoveFolder(const char* name);
uint32_t ChangeFolder(const char* name);
uint32_t CurrentFolder(std::string& name);

uint32_t GetAttributes(const char* name, uint32_t& attributes);
uint32_t SetAttributes(const char* name, uint32_t attributes);

// One entry of a folder listing: its long name and its attributes.
struct FolderEntry {
  std::string name;
  uint32_t attributes = 0;
};

// The entries of one folder, every kind of entry, in the order the system lists them, the
// entries "." and ".." included where the system gives them (Windows gives none in a drive's
// root). A folder that cannot be listed gives no entry. Owns the system's listing handle.
class FolderListing {
 public:
  // folder with or without its trailing "\".
  explicit FolderListing(const std::string& folder);
  ~FolderListing();
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;

  // The next entry; false once the listing has ended or failed, and from then on.
  bool Next(FolderEntry& entry);

 private:
  intptr_t handle_ = -1;              // a search handle or a DIR*
  std::optional<FolderEntry> first_;  // given by the system when the listing began
};

// Drive types, numbered as the system numbers them.
inline constexpr uint32_t kDriveUnknown = 0;
inline constexpr uint32_t kDriveNoRoot = 1;
inline constexpr uint32_t kDriveRemovable = 2;
inline constexpr uint32_t kDriveFixed = 3;
inline constexpr uint32_t kDriveRemote = 4;
inline constexpr uint32_t kDriveCdRom = 5;
inline constexpr uint32_t kDriveRamDisk = 6;

// The type of the drive whose root is given ("c:\"). Hosts without drive letters answer
// kDriveNoRoot.
uint32_t DriveType(const char* root);

// Sets the file's last-write time to a time read on the local clock; the creation and
// last-access times stay as they are.
uint32_t SetLastWriteLocal(File file, const LocalTime& time);
uint32_t GetLastWriteLocal(const char* name, LocalTime& time);

// Milliseconds since some fixed point, wrapping at 2^32, like the system tick count.
uint32_t TickCount();

// Total bytes of drive n (1 = A, 3 = C, ... 26 = Z), and the free bytes the calling user
// may take; -1 when the system cannot answer (no such drive, no medium, n out of range).
// Hosts without drive letters always answer -1.
int64_t DiskSize(int drive);
int64_t DiskFree(int drive);

// The user's locale thousands separator; empty when the locale groups without one.
std::string ThousandSeparator();

}  // namespace rtl::os
