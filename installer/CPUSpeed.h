// The system-information component: facts about the machine gathered once, when it is
// made, and shown as properties.
//
// Making a TCPUSpeed blocks its thread for at least 510 ms, half a second of it with the
// whole process at realtime priority. Used on the thread that made it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "classlib/Component.h"
#include "installer/NewRegistry.h"

namespace installer {

class TCPUSpeed : public classlib::TComponent {
 public:
  // Measures the processor, reads the platform, the registered names (ERegistryException
  // when one of them is there but is no text), the processor type, the folders, memory
  // and drive C.
  explicit TCPUSpeed(classlib::TComponent* owner = nullptr);

  // What a form stores for the component, in the order the form reader hands it back to
  // the write accessors; a property without a stored value is left alone. Only Drive,
  // DriveSize and DriveFree change anything.
  struct Stored {
    std::optional<std::string> Name{};
    std::optional<int> Tag{};
    std::optional<double> CPUSpeed{};
    std::optional<std::string> NetworkOwner{}, NetworkUser{}, CPU{}, SysVersion{}, WinVersion{},
        WinBuild{}, MemorySize{}, MemoryFree{}, ResourcesFree{}, ResourcesSize{};
    std::optional<char> Drive{};
    std::optional<std::string> DriveSize{}, DriveFree{}, SysDir{}, WinDir{}, AppDir{}, CurrentDir{};
  };
  void Load(const Stored& stored);

  // Properties, read as the constructor or the drive accessors left them.
  double CPUSpeed() const { return cpuSpeed_; }                      // MHz
  const std::string& NetworkOwner() const { return networkOwner_; }  // registered organization
  const std::string& NetworkUser() const { return networkUser_; }    // registered owner
  const std::string& CPU() const { return cpu_; }
  const std::string& SysVersion() const { return sysVersion_; }
  const std::string& WinVersion() const { return winVersion_; }
  const std::string& WinBuild() const { return winBuild_; }
  const std::string& MemorySize() const { return memorySize_; }
  const std::string& MemoryFree() const { return memoryFree_; }
  const std::string& ResourcesFree() const { return resourcesFree_; }
  const std::string& ResourcesSize() const { return resourcesSize_; }
  char Drive() const { return drive_; }
  const std::string& DriveSize() const { return driveSize_; }
  const std::string& DriveFree() const { return driveFree_; }
  // The folders end in "\" (unless 255 characters long), their letters a to z upper case.
  const std::string& SysDir() const { return sysDir_; }
  const std::string& WinDir() const { return winDir_; }
  const std::string& AppDir() const { return appDir_; }
  const std::string& CurrentDir() const { return currentDir_; }
  // The drive of DriveSize and DriveFree: 1 for A to 26 for Z, -1 for none.
  int DriveNumber() const { return driveNumber_; }

  // Write accessors. What the constructor found stays: the value given is dropped...
  void SetCPUSpeed(double) {}
  void SetNetworkOwner(const std::string&) {}
  void SetNetworkUser(const std::string&) {}
  void SetCPU(const std::string&) {}
  void SetSysVersion(const std::string&) {}
  void SetWinVersion(const std::string&) {}
  void SetWinBuild(const std::string&) {}
  void SetMemorySize(const std::string&) {}
  void SetMemoryFree(const std::string&) {}
  void SetResourcesFree(const std::string&) {}
  void SetResourcesSize(const std::string&) {}
  void SetSysDir(const std::string&) {}
  void SetWinDir(const std::string&) {}
  void SetAppDir(const std::string&) {}
  void SetCurrentDir(const std::string&) {}
  // ...but for the drive: the letter (either case; any other character is no drive)
  // chooses it and both figures are worked out again, "%d KB" or "Invalid"; writing a
  // figure works it out again.
  void SetDrive(char drive);
  void SetDriveSize(const std::string&);
  void SetDriveFree(const std::string&);

  // The time-stamp counter over half a second at realtime priority, in MHz; the process's
  // and the thread's priorities are restored.
  static double MeasureCPUSpeed();
  static std::string GetWinDir();
  static std::string GetSysDir();
  static std::string GetAppDir();
  static std::string GetCurDir();

 private:
  double cpuSpeed_ = 0;
  std::string networkOwner_, networkUser_, cpu_, sysVersion_, winVersion_, winBuild_, memorySize_,
      memoryFree_, resourcesFree_, resourcesSize_;
  char drive_ = '\0';
  std::string driveSize_, driveFree_, sysDir_, winDir_, appDir_, currentDir_;
  int driveNumber_ = -1;
};

// A short text with a trailing "\": unchanged when it has one or is 255 characters long.
std::string AddBackslash(const std::string& text);

// The component's computations, apart from the queries that feed them.
namespace cpuspeed {

inline constexpr size_t kShortText = 255;  // the most a folder property holds

// dwPlatformId: "Windows 3.1", "Windows 95", "Windows NT", or empty.
std::string PlatformName(DWORD platformId);
// The key under HKEY_LOCAL_MACHINE whose "CurrentVersion" holds the registered names.
std::string RegisteredNamesKey(const std::string& sysVersion);
// dwProcessorType: "Intel 386", "Intel 486", "Intel Pentium", or empty.
std::string ProcessorName(DWORD processorType);
std::string VersionText(DWORD major, DWORD minor);
// Only the low 16 bits of dwBuildNumber are the build.
std::string BuildText(DWORD buildNumber);
// Counter ticks over the nominal 500 ms; only their low 32 bits count.
double TicksToMHz(uint64_t ticks);
// "#,### KB": the nearest whole kilobyte grouped by threes; no digits below one half.
std::string KBFigure(double bytes);
// What the drive accessors write: whole kilobytes cut toward zero, "Invalid" for -1.
std::string DriveFigure(int64_t bytes);
// A to Z and a to z: 1 to 26; anything else -1.
int DriveNumberOf(char letter);
// A folder as the properties hold it: "\" added, a to z upper case, at most 255 characters.
std::string FolderText(const std::string& folder);
// The folder part of a program's path: without its trailing "\" except at a drive's root.
std::string ProgramFolder(const std::string& programPath);

}  // namespace cpuspeed
}  // namespace installer
