// Win32 backend of the OS seam: ANSI calls, names passed through unchanged.
#include <windows.h>

#include "rtl/Faults.h"
#include "rtl/os.h"

namespace rtl::os {
namespace {

// A File keeps the HANDLE as an intptr_t, and H casts it back for each system call.
HANDLE H(File f) { return reinterpret_cast<HANDLE>(f.handle); }

// A failure that left no error code still returns kGeneralFailure, so a failed call never reports
// the code 0.
uint32_t LastError() {
  DWORD e = GetLastError();
  return e == 0 ? kGeneralFailure : e;
}

// Shares reading and writing, so other opens of the same file are not refused. On failure the
// handle becomes -1, and the File then reads as closed, as the tests expect.
uint32_t Open(const char* name, DWORD access, DWORD disposition, File& file) {
  faults::Pass(faults::Site::FileOperation);
  HANDLE h = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    file.handle = -1;
    return LastError();
  }
  file.handle = reinterpret_cast<intptr_t>(h);
  return kOk;
}

}  // namespace

uint32_t OpenRead(const char* name, File& file) {
  return Open(name, GENERIC_READ, OPEN_EXISTING, file);
}

uint32_t OpenReadWrite(const char* name, File& file) {
  return Open(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, file);
}

// CREATE_ALWAYS truncates an existing file to zero bytes and fails with access denied on a
// read-only one.
uint32_t CreateReadWrite(const char* name, File& file) {
  return Open(name, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, file);
}

// got is zeroed first, so a failed read reports nothing read. End-of-file and broken-pipe errors
// count as a plain end with got 0, and a short read at the end succeeds with fewer bytes.
uint32_t Read(File file, void* buffer, uint32_t n, uint32_t& got) {
  faults::Pass(faults::Site::FileOperation);
  DWORD done = 0;
  got = 0;
  if (!ReadFile(H(file), buffer, n, &done, nullptr)) {
    DWORD e = GetLastError();
    if (e == ERROR_HANDLE_EOF || e == ERROR_BROKEN_PIPE) return kOk;
    return e == 0 ? kGeneralFailure : e;
  }
  got = done;
  return kOk;
}

uint32_t Write(File file, const void* buffer, uint32_t n, uint32_t& put) {
  faults::Pass(faults::Site::FileOperation);
  DWORD done = 0;
  put = 0;
  if (!WriteFile(H(file), buffer, n, &done, nullptr)) return LastError();
  put = done;
  // A write that stores fewer than n bytes is reported as kDiskFull, while put still gives the
  // count actually stored.
  return done == n ? kOk : kDiskFull;
}

uint32_t Seek(File file, int64_t pos) {
  faults::Pass(faults::Site::FileOperation);
  LARGE_INTEGER to;
  to.QuadPart = pos;
  // A negative position is refused before the system call; valid positions are absolute from the
  // file's start.
  if (pos < 0) return ERROR_NEGATIVE_SEEK;
  if (!SetFilePointerEx(H(file), to, nullptr, FILE_BEGIN)) return LastError();
  return kOk;
}

uint32_t Tell(File file, int64_t& pos) {
  faults::Pass(faults::Site::FileOperation);
  LARGE_INTEGER zero{}, now{};
  // Moving by zero from the current position leaves the pointer in place and returns where it
  // stands.
  if (!SetFilePointerEx(H(file), zero, &now, FILE_CURRENT)) return LastError();
  pos = now.QuadPart;
  return kOk;
}

uint32_t Size(File file, int64_t& size) {
  faults::Pass(faults::Site::FileOperation);
  LARGE_INTEGER s{};
  if (!GetFileSizeEx(H(file), &s)) return LastError();
  size = s.QuadPart;
  return kOk;
}

uint32_t Close(File& file) {
  faults::Pass(faults::Site::FileOperation);
  if (!file.IsOpen()) return kInvalidHandle;
  BOOL ok = CloseHandle(H(file));
  // The handle is reset even when CloseHandle fails, so a second Close returns kInvalidHandle.
  file.handle = -1;
  return ok ? kOk : LastError();
}

uint32_t EraseFile(const char* name) {
  faults::Pass(faults::Site::FileOperation);
  return DeleteFileA(name) ? kOk : LastError();
}

uint32_t MakeFolder(const char* name) { return CreateDirectoryA(name, nullptr) ? kOk : LastError(); }

uint32_t RemoveFolder(const char* name) { return RemoveDirectoryA(name) ? kOk : LastError(); }

uint32_t ChangeFolder(const char* name) { return SetCurrentDirectoryA(name) ? kOk : LastError(); }

uint32_t CurrentFolder(std::string& name) {
  char buffer[MAX_PATH + 1];
  DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  // GetCurrentDirectoryA returns the size it needs, terminator included, when the buffer is too
  // small. So n greater than the buffer means the path did not fit; otherwise n is the length
  // without the terminator.
  if (n == 0 || n > sizeof buffer) return LastError();
  name.assign(buffer, n);
  return kOk;
}

uint32_t GetAttributes(const char* name, uint32_t& attributes) {
  DWORD a = GetFileAttributesA(name);
  if (a == INVALID_FILE_ATTRIBUTES) return LastError();
  attributes = a;
  return kOk;
}

uint32_t SetAttributes(const char* name, uint32_t attributes) {
  return SetFileAttributesA(name, attributes) ? kOk : LastError();
}

uint32_t SetLastWriteLocal(File file, const LocalTime& t) {
  faults::Pass(faults::Site::FileOperation);
  SYSTEMTIME st{};
  st.wYear = t.year;
  st.wMonth = t.month;
  st.wDay = t.day;
  st.wHour = t.hour;
  st.wMinute = t.minute;
  st.wSecond = t.second;
  FILETIME local, utc;
  // The local calendar fields go to a FILETIME and then to UTC, and only the last-write time is
  // set. Impossible fields such as month 0 fail in the first conversion.
  if (!SystemTimeToFileTime(&st, &local)) return LastError();
  if (!LocalFileTimeToFileTime(&local, &utc)) return LastError();
  return SetFileTime(H(file), nullptr, nullptr, &utc) ? kOk : LastError();
}

uint32_t GetLastWriteLocal(const char* name, LocalTime& t) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(name, GetFileExInfoStandard, &data)) return LastError();
  FILETIME local;
  SYSTEMTIME st;
  // This is the reverse of SetLastWriteLocal: UTC goes to local time, then to calendar fields.
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local)) return LastError();
  if (!FileTimeToSystemTime(&local, &st)) return LastError();
  t = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
  return kOk;
}

// Milliseconds counted by the system, wrapping to 0 after 2^32; callers take unsigned differences.
uint32_t TickCount() { return GetTickCount(); }

}  // namespace rtl::os

namespace rtl::os {
namespace {

// Both drive figures come from one query of the drive's root.
bool DiskSpace(int drive, ULARGE_INTEGER& free, ULARGE_INTEGER& total) {
  // Drive numbers 1 to 26 map to A to Z, so drive 3 queries "C:\".
  if (drive < 1 || drive > 26) return false;
  char root[] = "A:\\";
  root[0] = static_cast<char>('A' + drive - 1);
  return GetDiskFreeSpaceExA(root, &free, &total, nullptr) != 0;
}

}  // namespace

int64_t DiskSize(int drive) {
  ULARGE_INTEGER free{}, total{};
  // Returns -1 when the drive number is out of range or the query fails.
  return DiskSpace(drive, free, total) ? static_cast<int64_t>(total.QuadPart) : -1;
}

int64_t DiskFree(int drive) {
  ULARGE_INTEGER free{}, total{};
  return DiskSpace(drive, free, total) ? static_cast<int64_t>(free.QuadPart) : -1;
}

std::string ThousandSeparator() {
  char text[8] = {};
  int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, text, sizeof text);
  // GetLocaleInfoA counts the terminating zero, so n-1 drops it; a failure (0) or an empty value
  // (1) gives an empty string.
  return n > 1 ? std::string(text, n - 1) : std::string();
}

}  // namespace rtl::os
