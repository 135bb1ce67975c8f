/*
 * Gathers a description of the machine into TCPUSpeed's text fields on construction: the measured
 * processor clock, the platform and processor names, the Windows version and build, the registered
 * owner and organization, four folders, memory figures, and drive C's size and free space. Load
 * then replaces fields with whatever a Stored record holds, through the setters. The cpuspeed
 * helpers turn the raw numbers into those texts. Folder texts are upper-cased, end in a backslash
 * and are cut to kShortText characters.
 */
#include "installer/CPUSpeed.h"

#include <intrin.h>

#include <cstdio>
#include <cstring>

#include "rtl/Format.h"
#include "rtl/Strings.h"
#include "rtl/os.h"

namespace installer {
namespace {

const char kInvalid[] = "Invalid";
const char kFailure[] = "Failure";
const char kCurrentVersion[] = "CurrentVersion";

template <class T, class V>
void Hand(TCPUSpeed& component, void (TCPUSpeed::*write)(V), const std::optional<T>& stored) {
  if (stored) (component.*write)(*stored);
}

// The Windows or the system folder, asked for with room for 254 characters. One that
// needs more room is fetched whole and cut as the other folders are; a failed query
// gives the empty folder.
std::string SystemFolder(UINT(WINAPI* query)(LPSTR, UINT)) {
  char buffer[cpuspeed::kShortText] = {};
  // The query returns the length without the zero when the folder fits, or the room it needs, zero
  // included, when it does not. A failure returns 0, and the zeroed buffer then reads as the empty
  // text.
  UINT n = query(buffer, sizeof buffer);
  if (n < sizeof buffer) return cpuspeed::FolderText(std::string(buffer, std::strlen(buffer)));
  std::string whole(n, '\0');
  UINT got = query(whole.data(), n);
  // On success the second query returns n - 1 characters, which trims the terminating zero from
  // the resize. A result of n or more, from a folder that grew between the calls, gives the empty
  // text.
  whole.resize(got < n ? got : 0);
  return cpuspeed::FolderText(whole);
}

}  // namespace

TCPUSpeed::TCPUSpeed(classlib::TComponent* owner) : TComponent(owner) {
  cpuSpeed_ = MeasureCPUSpeed();

  OSVERSIONINFOA version{};
  // GetVersionExA tells the ANSI structure by dwOSVersionInfoSize: 5 DWORDs of 4 bytes plus 128
  // characters make 148.
  static_assert(sizeof version == 148);
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  sysVersion_ = cpuspeed::PlatformName(version.dwPlatformId);

  {
    // The block ends the registry object's life right after its two reads.
    TNewRegistry names(cpuspeed::RegisteredNamesKey(sysVersion_), HKEY_LOCAL_MACHINE);
    networkOwner_ = names.ReadString(kCurrentVersion, "RegisteredOrganization", kFailure);
    networkUser_ = names.ReadString(kCurrentVersion, "RegisteredOwner", kFailure);
  }

  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  cpu_ = cpuspeed::ProcessorName(system.dwProcessorType);

  winVersion_ = cpuspeed::VersionText(version.dwMajorVersion, version.dwMinorVersion);
  winBuild_ = cpuspeed::BuildText(version.dwBuildNumber);

  winDir_ = GetWinDir();
  sysDir_ = GetSysDir();
  appDir_ = GetAppDir();
  currentDir_ = GetCurDir();

  // The record of this build, whose figures are not cut to 32 bits.
  MEMORYSTATUS memory{};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatus(&memory);
  memorySize_ = cpuspeed::KBFigure(static_cast<double>(memory.dwTotalPhys));

  drive_ = 'C';
  // Drive numbers count from A as 1, so C is 3, as DriveNumberOf('C') gives; a size or free figure
  // of -1 becomes "Invalid".
  driveNumber_ = 3;
  int64_t size = rtl::os::DiskSize(driveNumber_);
  driveSize_ = size == -1 ? kInvalid : cpuspeed::KBFigure(static_cast<double>(size));
  int64_t free = rtl::os::DiskFree(driveNumber_);
  driveFree_ = free == -1 ? kInvalid : cpuspeed::KBFigure(static_cast<double>(free));

  // A fixed figure, not a measurement.
  memoryFree_ = cpuspeed::KBFigure(1048576);

  // The resource figures take the process's available and total virtual address space.
  resourcesFree_ = cpuspeed::KBFigure(static_cast<double>(memory.dwAvailVirtual));
  resourcesSize_ = cpuspeed::KBFigure(static_cast<double>(memory.dwTotalVirtual));
}

void TCPUSpeed::Load(const Stored& s) {
  if (s.Name) Name = *s.Name;
  if (s.Tag) Tag = *s.Tag;
  Hand(*this, &TCPUSpeed::SetCPUSpeed, s.CPUSpeed);
  Hand(*this, &TCPUSpeed::SetNetworkOwner, s.NetworkOwner);
  Hand(*this, &TCPUSpeed::SetNetworkUser, s.NetworkUser);
  Hand(*this, &TCPUSpeed::SetCPU, s.CPU);
  Hand(*this, &TCPUSpeed::SetSysVersion, s.SysVersion);
  Hand(*this, &TCPUSpeed::SetWinVersion, s.WinVersion);
  Hand(*this, &TCPUSpeed::SetWinBuild, s.WinBuild);
  Hand(*this, &TCPUSpeed::SetMemorySize, s.MemorySize);
  Hand(*this, &TCPUSpeed::SetMemoryFree, s.MemoryFree);
  Hand(*this, &TCPUSpeed::SetResourcesFree, s.ResourcesFree);
  Hand(*this, &TCPUSpeed::SetResourcesSize, s.ResourcesSize);
  Hand(*this, &TCPUSpeed::SetDrive, s.Drive);
  Hand(*this, &TCPUSpeed::SetDriveSize, s.DriveSize);
  Hand(*this, &TCPUSpeed::SetDriveFree, s.DriveFree);
  Hand(*this, &TCPUSpeed::SetSysDir, s.SysDir);
  Hand(*this, &TCPUSpeed::SetWinDir, s.WinDir);
  Hand(*this, &TCPUSpeed::SetAppDir, s.AppDir);
  Hand(*this, &TCPUSpeed::SetCurrentDir, s.CurrentDir);
}

void TCPUSpeed::SetDrive(char drive) {
  driveNumber_ = -1;
  drive_ = drive;
  driveNumber_ = cpuspeed::DriveNumberOf(drive);
  // Both setters ignore the text they are passed and measure the new drive again; a character that
  // is not a letter gives drive number -1.
  SetDriveSize(driveSize_);
  SetDriveFree(driveFree_);
}

void TCPUSpeed::SetDriveSize(const std::string&) {
  // Unlike the constructor's KBFigure, this truncates to whole KB with no separators: 1536 bytes
  // give "1 KB".
  driveSize_ = cpuspeed::DriveFigure(rtl::os::DiskSize(driveNumber_));
}

void TCPUSpeed::SetDriveFree(const std::string&) {
  driveFree_ = cpuspeed::DriveFigure(rtl::os::DiskFree(driveNumber_));
}

double TCPUSpeed::MeasureCPUSpeed() {
  HANDLE process = GetCurrentProcess();
  HANDLE thread = GetCurrentThread();
  DWORD oldClass = GetPriorityClass(process);
  int oldPriority = GetThreadPriority(thread);
  SetPriorityClass(process, REALTIME_PRIORITY_CLASS);
  SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
  Sleep(10);
  // Every x86-64 processor has the counter.
  uint64_t t0 = __rdtsc();
  Sleep(500);
  uint64_t t1 = __rdtsc();
  SetThreadPriority(thread, oldPriority);
  SetPriorityClass(process, oldClass);
  // TicksToMHz divides the 32-bit count by 500000: 1,500,000,000 ticks in 500 ms give 3000 MHz.
  return cpuspeed::TicksToMHz(t1 - t0);
}

std::string TCPUSpeed::GetWinDir() { return SystemFolder(GetWindowsDirectoryA); }

std::string TCPUSpeed::GetSysDir() { return SystemFolder(GetSystemDirectoryA); }

std::string TCPUSpeed::GetAppDir() {
  std::string path(32768, '\0');
  DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // A return equal to the buffer size means the path was cut, and it gives the empty text.
  path.resize(n < path.size() ? n : 0);
  // "C:\Vorlek\Vorlek.exe" gives "C:\Vorlek" from ProgramFolder, and FolderText makes that
  // "C:\VORLEK\".
  return cpuspeed::FolderText(cpuspeed::ProgramFolder(path).substr(0, cpuspeed::kShortText));
}

std::string TCPUSpeed::GetCurDir() {
  std::string folder;
  // A failed query is taken as the empty folder, which FolderText turns into a lone backslash.
  if (rtl::os::CurrentFolder(folder) != rtl::os::kOk) folder.clear();
  return cpuspeed::FolderText(folder.substr(0, cpuspeed::kShortText));
}

std::string AddBackslash(const std::string& text) {
  std::string s = text.substr(0, cpuspeed::kShortText);
  // Text that fills all kShortText characters gets no backslash, so the result never grows past
  // the cut.
  if (s.size() == cpuspeed::kShortText || (!s.empty() && s.back() == '\\')) return s;
  return s + '\\';
}

namespace cpuspeed {

std::string PlatformName(DWORD platformId) {
  switch (platformId) {
    case 0: return "Windows 3.1";
    case 1: return "Windows 95";
    case 2: return "Windows NT";
    default: return {};
  }
}

std::string RegisteredNamesKey(const std::string& sysVersion) {
  return sysVersion == "Windows NT" ? "\\SOFTWARE\\Microsoft\\Windows NT"
                                    : "\\SOFTWARE\\Microsoft\\Windows";
}

std::string ProcessorName(DWORD processorType) {
  switch (processorType) {
    case 386: return "Intel 386";
    case 486: return "Intel 486";
    case 586:
    case 686: return "Intel Pentium";
    default: return {};
  }
}

std::string VersionText(DWORD major, DWORD minor) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d", static_cast<int>(major), static_cast<int>(minor));
  return text;
}

// Only the low 16 bits are kept: 0x00010005 gives "5".
std::string BuildText(DWORD buildNumber) { return std::to_string(buildNumber & 0xFFFF); }

double TicksToMHz(uint64_t ticks) { return static_cast<uint32_t>(ticks) / 500000.0; }

std::string KBFigure(double bytes) { return rtl::FormatFloat("#,### KB", bytes / 1024.0); }

std::string DriveFigure(int64_t bytes) {
  if (bytes == -1) return kInvalid;
  return std::to_string(static_cast<int64_t>(bytes / 1024.0)) + " KB";
}

int DriveNumberOf(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
  return -1;
}

std::string FolderText(const std::string& folder) {
  return rtl::UpperCase(AddBackslash(folder)).substr(0, kShortText);
}

std::string ProgramFolder(const std::string& programPath) {
  std::string folder = rtl::ExtractFilePath(programPath);
  // A root keeps its backslash: "C:\" stays, and "C:\DIR\" becomes "C:\DIR".
  if (folder.size() > 1 && folder.back() == '\\' && folder[folder.size() - 2] != ':')
    folder.pop_back();
  return folder;
}

}  // namespace cpuspeed
}  // namespace installer
