// POSIX backend of the OS seam: "\" becomes "/", errno becomes the Windows error numbering,
// so the archive reader sees the same results on every host.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <ctime>

#include "rtl/Faults.h"
#include "rtl/os.h"

namespace rtl::os {
namespace {

// The host path of a name, or false for one the host cannot take (a drive letter).
bool HostPath(const char* name, std::string& out) {
  out.assign(name);
  // A colon as the second byte marks a drive letter or a drive-relative name such as "C:x", which
  // the host cannot map; callers turn this into path not found.
  if (out.size() >= 2 && out[1] == ':') return false;
  // Only backslashes change, so a name that already uses "/" passes unchanged.
  for (char& c : out)
    if (c == '\\') c = '/';
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The read-only attribute is the owner's missing write bit. Windows honours it for every
// user, so the backend checks it itself instead of trusting the system (root may write).
bool IsReadOnlyFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// Windows tells a missing file (2) from a missing folder on its way (3).
uint32_t MissingCode(const std::string& path) {
  // Example: when "/tmp/a/b.txt" is missing, the parent "/tmp/a" is tested; a folder there gives
  // 2, anything else gives 3. Trailing slashes go first, so "x/y/" tests "x".
  std::string parent = path;
  while (!parent.empty() && parent.back() == '/') parent.pop_back();
  size_t slash = parent.rfind('/');
  // A bare name has no parent to test, so it counts as a missing file.
  if (slash == std::string::npos) return kFileNotFound;
  // A slash at position 0 keeps "/" as the parent, so "/missing" tests the root.
  parent.resize(slash == 0 ? 1 : slash);
  return IsFolder(parent) ? kFileNotFound : kPathNotFound;
}

uint32_t FromErrno(int e, const std::string& path) {
  switch (e) {
    // An errno of 0 carries no cause, so it maps to general failure like any unknown value.
    case 0: return kGeneralFailure;
    case ENOENT: return MissingCode(path);
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return kAccessDenied;
    case EEXIST: return kAlreadyExists;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case EBADF: return kInvalidHandle;
    case ENAMETOOLONG: return kNameTooLong;
    case EBUSY:
    case ETXTBSY: return kSharingViolation;
    case ENOTEMPTY: return 145;  // ERROR_DIR_NOT_EMPTY
    default: return kGeneralFailure;
  }
}

uint32_t Open(const char* name, int flags, File& file) {
  faults::Pass(faults::Site::FileOperation);
  file.handle = -1;
  std::string path;
  if (!HostPath(name, path)) return kPathNotFound;
  // Windows will not open a folder as a file.
  if (IsFolder(path)) return kAccessDenied;
  // This applies to both read-write openings, so OpenReadWrite and CreateReadWrite on a read-only
  // file give access denied, and the file is not truncated.
  if ((flags & O_ACCMODE) != O_RDONLY && IsReadOnlyFile(path)) return kAccessDenied;
  // O_CLOEXEC keeps the descriptor out of child processes; 0666 is reduced by the umask when a
  // file is created.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return FromErrno(errno, path);
  // A failed open leaves the -1 set at the start, so IsOpen stays false.
  file.handle = fd;
  return kOk;
}

// The handle stores the descriptor as an intptr_t; this narrows it back for the system calls.
int Fd(File f) { return static_cast<int>(f.handle); }

}  // namespace

uint32_t OpenRead(const char* name, File& file) { return Open(name, O_RDONLY, file); }

uint32_t OpenReadWrite(const char* name, File& file) { return Open(name, O_RDWR, file); }

uint32_t CreateReadWrite(const char* name, File& file) {
  return Open(name, O_RDWR | O_CREAT | O_TRUNC, file);
}

uint32_t Read(File file, void* buffer, uint32_t n, uint32_t& got) {
  faults::Pass(faults::Site::FileOperation);
  got = 0;
  auto* p = static_cast<char*>(buffer);
  // Loops until n bytes have come or the file ends, so got < n only at the end; an interrupted
  // call (EINTR) is simply retried.
  while (got < n) {
    ssize_t r = ::read(Fd(file), p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      // No path is known here, so an ENOENT would read as file not found.
      return FromErrno(errno, {});
    }
    // A return of 0 is the end of the file: no error, and got keeps what came before.
    if (r == 0) break;
    got += static_cast<uint32_t>(r);
  }
  return kOk;
}

uint32_t Write(File file, const void* buffer, uint32_t n, uint32_t& put) {
  faults::Pass(faults::Site::FileOperation);
  put = 0;
  auto* p = static_cast<const char*>(buffer);
  // Repeats partial writes until all n bytes are taken or an error comes; after an error, put
  // counts what went out before it.
  while (put < n) {
    ssize_t r = ::write(Fd(file), p + put, n - put);
    if (r < 0) {
      if (errno == EINTR) continue;
      return FromErrno(errno, {});
    }
    put += static_cast<uint32_t>(r);
  }
  return kOk;
}

uint32_t Seek(File file, int64_t pos) {
  faults::Pass(faults::Site::FileOperation);
  // Checked here because lseek rejects a negative offset with EINVAL, which would otherwise map to
  // general failure.
  if (pos < 0) return 131;  // ERROR_NEGATIVE_SEEK
  return ::lseek(Fd(file), pos, SEEK_SET) < 0 ? FromErrno(errno, {}) : kOk;
}

uint32_t Tell(File file, int64_t& pos) {
  faults::Pass(faults::Site::FileOperation);
  off_t p = ::lseek(Fd(file), 0, SEEK_CUR);
  if (p < 0) return FromErrno(errno, {});
  pos = p;
  return kOk;
}

uint32_t Size(File file, int64_t& size) {
  faults::Pass(faults::Site::FileOperation);
  struct stat st;
  if (::fstat(Fd(file), &st) != 0) return FromErrno(errno, {});
  size = st.st_size;
  return kOk;
}

uint32_t Close(File& file) {
  faults::Pass(faults::Site::FileOperation);
  // An unopened File never reaches close(), so it gets the invalid-handle code directly.
  if (!file.IsOpen()) return kInvalidHandle;
  int r = ::close(Fd(file));
  // The handle is reset even when close fails, so the same descriptor is never closed twice.
  file.handle = -1;
  return r == 0 ? kOk : FromErrno(errno, {});
}

uint32_t EraseFile(const char* name) {
  faults::Pass(faults::Site::FileOperation);
  std::string path;
  if (!HostPath(name, path)) return kPathNotFound;
  // Folders and read-only files give access denied before unlink is tried; unlink alone would
  // remove a read-only file.
  if (IsFolder(path) || IsReadOnlyFile(path)) return kAccessDenied;
  return ::unlink(path.c_str()) == 0 ? kOk : FromErrno(errno, path);
}

uint32_t MakeFolder(const char* name) {
  std::string path;
  if (!HostPath(name, path)) return kPathNotFound;
  // Refused up front because the system's ENOENT for an empty path would reach MissingCode, which
  // answers file not found for a name with no slash.
  if (path.empty()) return kPathNotFound;
  return ::mkdir(path.c_str(), 0777) == 0 ? kOk : FromErrno(errno, path);
}

uint32_t RemoveFolder(const char* name) {
  std::string path;
  if (!HostPath(name, path)) return kPathNotFound;
  if (path.empty()) return kPathNotFound;
  if (::rmdir(path.c_str()) == 0) return kOk;
  // rmdir on a file gives ENOTDIR, which here means a file where a folder was expected rather than
  // path not found.
  return errno == ENOTDIR ? kDirectoryName : FromErrno(errno, path);
}

uint32_t ChangeFolder(const char* name) {
  std::string path;
  if (!HostPath(name, path)) return kPathNotFound;
  if (path.empty()) return kPathNotFound;
  if (::chdir(path.c_str()) == 0) return kOk;
  // ENOTDIR, for example from "sub/f.txt" naming a file, becomes kDirectoryName unless a second
  // test finds the path to be a folder.
  return errno == ENOTDIR && !IsFolder(path) ? kDirectoryName : FromErrno(errno, path);
}

uint32_t CurrentFolder(std::string& name) {
  // The current folder must fit in PATH_MAX bytes; a longer one fails with getcwd's errno.
  char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer)) return FromErrno(errno, {});
  name = buffer;
  return kOk;
}

uint32_t GetAttributes(const char* name, uint32_t& attributes) {
  std::string path;
  if (!HostPath(name, path)) return kPathNotFound;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return FromErrno(errno, path);
  if (S_ISDIR(st.st_mode)) {
    attributes = kAttrDirectory;
  } else {
    // Every file reports the archive bit; read-only follows the owner's write bit, the same test
    // IsReadOnlyFile makes.
    attributes = (st.st_mode & S_IWUSR) ? kAttrArchive : (kAttrArchive | kAttrReadOnly);
  }
  return kOk;
}

// Only the read-only bit has a POSIX meaning; the others are accepted and dropped.
uint32_t SetAttributes(const char* name, uint32_t attributes) {
  std::string path;
  if (!HostPath(name, path)) return kPathNotFound;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return FromErrno(errno, path);
  // Only the permission and special bits go back to chmod.
  mode_t mode = st.st_mode & 07777;
  // Read-only clears every write bit, but clearing it restores only the owner's, so group and
  // other write bits stay removed.
  if (attributes & kAttrReadOnly)
    mode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  return ::chmod(path.c_str(), mode) == 0 ? kOk : FromErrno(errno, path);
}

uint32_t SetLastWriteLocal(File file, const LocalTime& t) {
  faults::Pass(faults::Site::FileOperation);
  struct tm tm {};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // A value of -1 lets mktime decide whether summer time applies at that local time.
  tm.tm_isdst = -1;
  // The ranges are checked before mktime, which would otherwise normalize them, for example
  // turning month 13 into January of the next year.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
      t.second > 59)
    return 87;  // ERROR_INVALID_PARAMETER, as the calendar conversion fails on Windows
  time_t when = ::mktime(&tm);
  if (when == static_cast<time_t>(-1)) return 87;
  struct timespec times[2];
  // UTIME_OMIT leaves the access time as it is; only the modification time in times[1] is set, in
  // whole seconds.
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = when;
  times[1].tv_nsec = 0;
  return ::futimens(Fd(file), times) == 0 ? kOk : FromErrno(errno, {});
}

uint32_t GetLastWriteLocal(const char* name, LocalTime& t) {
  std::string path;
  if (!HostPath(name, path)) return kPathNotFound;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return FromErrno(errno, path);
  struct tm tm {};
  time_t when = st.st_mtime;
  // localtime_r reads the time on the local clock, the inverse of the mktime call in
  // SetLastWriteLocal.
  if (!::localtime_r(&when, &tm)) return kGeneralFailure;
  t = {static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint16_t>(tm.tm_mon + 1),
       static_cast<uint16_t>(tm.tm_mday),        static_cast<uint16_t>(tm.tm_hour),
       static_cast<uint16_t>(tm.tm_min),         static_cast<uint16_t>(tm.tm_sec)};
  return kOk;
}

uint32_t TickCount() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Seconds times 1000 plus the milliseconds, cut to 32 bits, so the count wraps about every 49.7
  // days.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

}  // namespace rtl::os

namespace rtl::os {

// With no drive letters there is nothing to measure, whatever the drive number.
int64_t DiskSize(int) { return -1; }
int64_t DiskFree(int) { return -1; }

std::string ThousandSeparator() {
  const char* sep = std::localeconv()->thousands_sep;
  // localeconv reports the current C locale; in the default "C" locale the separator is the empty
  // text.
  return sep ? sep : "";
}

}  // namespace rtl::os
