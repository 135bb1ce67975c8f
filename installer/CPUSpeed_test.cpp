/*
 * Tests of the system-information component. Table-driven cases check the pure computations in
 * cpuspeed: folders, platform, version and build texts, processor names, MHz and kilobyte figures,
 * and drive letters. Tests that write under HKEY_LOCAL_MACHINE hold a ScratchRegistry fixture
 * member. Construction tests compare each property with the answer of the same system call. Load
 * and the drive accessors are checked for what changes and what stays, and a watcher thread
 * samples both priorities during the measurement.
 */
#include "installer/CPUSpeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>

#include "classlib/Registry.h"
#include "classlib/testing/ScratchRegistry.h"
#include "installer/NewRegistry.h"
#include "rtl/Strings.h"
#include "rtl/os.h"
#include "tests/support/ScratchFolder.h"

using installer::AddBackslash;
using installer::TCPUSpeed;
using installer::TNewRegistry;
using classlib::testing::KeyExists;
using classlib::testing::PutText;
using classlib::testing::PutValue;
namespace cs = installer::cpuspeed;

namespace {

// Read from the system so the grouped figures KBFigure produces match on any locale.
const std::string kSep = rtl::os::ThousandSeparator();
// Both registered-name keys are written in one test, so reading the wrong one shows up as "wrong
// key".
const char kNtNames[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
const char k9xNames[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// The four bytes of v as they lie in memory, which is the data a REG_DWORD value takes.
std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }

// "%d KB" of the drive accessors: plain digits.
bool IsWholeKB(const std::string& figure) {
  // Only ungrouped digits match, so this tells the accessors' "%d KB" apart from the constructor's
  // grouped figures once a figure passes 999 KB.
  return std::regex_match(figure, std::regex("[0-9]+ KB"));
}

TEST(CPUSpeedFigures, AddBackslashAndFolderText) {
  // 254 and 255 characters straddle the limit: the first gains its backslash to reach 255, the
  // second is left as it is.
  const std::string s254(254, 'a'), s255(255, 'a');
  struct Case {
    std::string given, added;
  } cases[] = {
      {"C:\\Windows", "C:\\Windows\\"},
      {"C:\\", "C:\\"},
      {"", "\\"},
      {s255, s255},  // full: no room for the backslash
      {s254, s254 + "\\"},
  };
  // The given text is streamed so a failing case names itself.
  for (const Case& c : cases) EXPECT_EQ(AddBackslash(c.given), c.added) << c.given;

  // Only a to z change: ż, ó and ł stay as they are.
  EXPECT_EQ(cs::FolderText("c:\\program files\\żółw"), "C:\\PROGRAM FILES\\żółW\\");
  // A folder already ending in "\" gets no second one, and an empty folder becomes "\".
  EXPECT_EQ(cs::FolderText("c:\\windows\\"), "C:\\WINDOWS\\");
  EXPECT_EQ(cs::FolderText(""), "\\");
  // A full 255-character folder is upper-cased but gets no backslash.
  EXPECT_EQ(cs::FolderText(s255), std::string(255, 'A'));
}

// A drive root keeps its "\", deeper and UNC folders lose it, and a bare file name gives "".
TEST(CPUSpeedFigures, ProgramFolderKeepsTheBackslashOnlyAtADriveRoot) {
  struct Case {
    const char* program;
    const char* folder;
    const char* appDir;
  } cases[] = {
      {"C:\\SETUP.EXE", "C:\\", "C:\\"},
      {"c:\\program files\\żółw\\Instalator.exe", "c:\\program files\\żółw",
       "C:\\PROGRAM FILES\\żółW\\"},
      {"\\\\serwer\\udzial\\Instalator.exe", "\\\\serwer\\udzial", "\\\\SERWER\\UDZIAL\\"},
      {"Instalator.exe", "", "\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cs::ProgramFolder(c.program), c.folder) << c.program;
    // AppDir is FolderText of the program folder, so the dropped backslash comes back: "" becomes
    // "\".
    EXPECT_EQ(cs::FolderText(cs::ProgramFolder(c.program)), c.appDir) << c.program;
  }
}

// The fifth case's unknown platform 3 gives an empty name, and an empty name still selects the
// non-NT key.
TEST(CPUSpeedFigures, PlatformVersionAndBuild) {
  struct Case {
    DWORD platform, major, minor, build;
    const char *sysVersion, *winVersion, *winBuild, *namesKey;
  } cases[] = {
      {1, 4, 0, 950, "Windows 95", "4.0", "950", "\\SOFTWARE\\Microsoft\\Windows"},
      {1, 4, 10, 0x040A0000 | 2222, "Windows 95", "4.10", "2222", "\\SOFTWARE\\Microsoft\\Windows"},
      {2, 5, 1, 2600, "Windows NT", "5.1", "2600", "\\SOFTWARE\\Microsoft\\Windows NT"},
      {0, 3, 10, 0, "Windows 3.1", "3.10", "0", "\\SOFTWARE\\Microsoft\\Windows"},
      {3, 10, 0, 0xFFFF0000 | 2222, "", "10.0", "2222", "\\SOFTWARE\\Microsoft\\Windows"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cs::PlatformName(c.platform), c.sysVersion) << c.platform;
    EXPECT_EQ(cs::VersionText(c.major, c.minor), c.winVersion);
    EXPECT_EQ(cs::BuildText(c.build), c.winBuild);
    // Only "Windows NT" picks the NT key; every other name, the empty one included, falls to
    // "\SOFTWARE\Microsoft\Windows".
    EXPECT_EQ(cs::RegisteredNamesKey(cs::PlatformName(c.platform)), c.namesKey);
  }
}

// 586 and 686 both read "Intel Pentium", while 8664, 2200 and 0 have no name.
TEST(CPUSpeedFigures, ProcessorTypes) {
  struct Case {
    DWORD type;
    const char* name;
  } cases[] = {{386, "Intel 386"},
               {486, "Intel 486"},
               {586, "Intel Pentium"},
               {686, "Intel Pentium"},
               {8664, ""},
               {2200, ""},
               {0, ""}};
  for (const Case& c : cases) EXPECT_EQ(cs::ProcessorName(c.type), c.name) << c.type;
}

TEST(CPUSpeedFigures, TicksOverHalfASecondInMHzWrapAt32Bits) {
  // Ticks over half a second: 1,000,000,000 / 500,000 = 2000 MHz.
  EXPECT_DOUBLE_EQ(cs::TicksToMHz(1000000000), 2000.0);
  // 4,295,967,296 is 2^32 + 1,000,000; only 1,000,000 is kept, giving 2 MHz.
  EXPECT_DOUBLE_EQ(cs::TicksToMHz(4295967296), 2.0);
  EXPECT_DOUBLE_EQ(cs::TicksToMHz(4294967295), 8589.93459);
  EXPECT_DOUBLE_EQ(cs::TicksToMHz(0), 0.0);
}

// The constructor rounds half up while the accessors cut toward zero, and grouping appears only in
// the constructor's figure.
TEST(CPUSpeedFigures, KilobyteFiguresOfTheConstructorAndOfTheDriveAccessors) {
  struct Case {
    int64_t bytes;
    std::string constructor, accessor;
  } cases[] = {
      {1617170944, "1" + kSep + "579" + kSep + "269 KB", "1579268 KB"},  // half up; cut
      {0, " KB", "0 KB"},
      {511, " KB", "0 KB"},
      {512, "1 KB", "0 KB"},
      {1048576, "1" + kSep + "024 KB", "1024 KB"},
      {5000000000000, "4" + kSep + "882" + kSep + "812" + kSep + "500 KB", "4882812500 KB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cs::KBFigure(static_cast<double>(c.bytes)), c.constructor) << c.bytes;
    EXPECT_EQ(cs::DriveFigure(c.bytes), c.accessor) << c.bytes;
  }
  // -1 is the failed-query value, shown as "Invalid".
  EXPECT_EQ(cs::DriveFigure(-1), "Invalid");
}

// The characters next to each letter range ('@', '[', '`', '{') and a high-byte letter catch
// off-by-one ranges.
TEST(CPUSpeedFigures, DriveLettersInEitherCase) {
  struct Case {
    char letter;
    int number;
  } cases[] = {{'A', 1},  {'a', 1},  {'C', 3},   {'c', 3},    {'Z', 26},
               {'z', 26}, {'0', -1}, {'9', -1},  {'@', -1},   {'[', -1},
               {'`', -1}, {'{', -1}, {'\0', -1}, {'\xa5', -1}};  // the last is Ą in code page 1250
  for (const Case& c : cases) EXPECT_EQ(cs::DriveNumberOf(c.letter), c.number) << c.letter;
}

class RegistryNamesTest : public ::testing::Test {
 protected:
  classlib::testing::ScratchRegistry registry_{HKEY_LOCAL_MACHINE};
};

TEST_F(RegistryNamesTest, NewRegistryOpensItsKeyBelowTheGivenRoot) {
  {
    // A path with a leading "\" is opened under the given root, with lazy writing on.
    TNewRegistry reg("\\SOFTWARE\\Microsoft\\Windows NT", HKEY_LOCAL_MACHINE);
    EXPECT_EQ(reg.RootKey(), HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.LazyWrite);
    EXPECT_NE(reg.CurrentKey(), nullptr);
  }
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT"));  // created

  PutText(HKEY_LOCAL_MACHINE, kNtNames, "RegisteredOwner", "Jan Kowalski");
  // The data includes its terminating null, and the read gives the text without it and without
  // expanding the variable.
  PutValue(HKEY_LOCAL_MACHINE, kNtNames, "Expand", REG_EXPAND_SZ, std::string("%USERNAME%\0", 11));
  PutValue(HKEY_LOCAL_MACHINE, kNtNames, "Empty", REG_SZ, "");
  PutValue(HKEY_LOCAL_MACHINE, kNtNames, "Number", REG_DWORD, Dword(7));
  TNewRegistry reg("\\SOFTWARE\\Microsoft\\Windows NT", HKEY_LOCAL_MACHINE);
  EXPECT_EQ(reg.ReadString("CurrentVersion", "RegisteredOwner", "Failure"), "Jan Kowalski");
  EXPECT_EQ(reg.ReadString("CurrentVersion", "RegisteredOrganization", "Failure"), "Failure");
  EXPECT_EQ(reg.ReadString("CurrentVersion", "Expand", "Failure"), "%USERNAME%");
  // An empty text is still a value, so the default is not used.
  EXPECT_EQ(reg.ReadString("CurrentVersion", "Empty", "Failure"), "");
  // A missing section gives the default rather than an exception.
  EXPECT_EQ(reg.ReadString("No Section", "RegisteredOwner", "Failure"), "Failure");
  // A value stored as a number is no text and throws instead of giving the default.
  EXPECT_THROW(reg.ReadString("CurrentVersion", "Number", "Failure"), classlib::ERegistryException);

  // A key that cannot be opened leaves none current: sections are looked up at the root.
  PutText(HKEY_LOCAL_MACHINE, "CurrentVersion", "RegisteredOwner", "root");
  // 300 characters is over the registry's 255-character limit for a key name, so the open fails.
  TNewRegistry broken("\\" + std::string(300, 'q'), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(broken.CurrentKey(), nullptr);
  EXPECT_EQ(broken.ReadString("CurrentVersion", "RegisteredOwner", "Failure"), "root");
}

TEST_F(RegistryNamesTest, ConstructionReadsTheRegisteredNamesOfThePlatformsKey) {
  // CurrentDir is compared with this folder's path below, so it is current while the component is
  // made.
  testsupport::ScratchFolder current;
  PutText(HKEY_LOCAL_MACHINE, kNtNames, "RegisteredOrganization", "Druvok");
  PutText(HKEY_LOCAL_MACHINE, k9xNames, "RegisteredOrganization", "wrong key");
  PutText(HKEY_LOCAL_MACHINE, k9xNames, "RegisteredOwner", "wrong key");
  TCPUSpeed cpu;
  // Everything after this relies on the NT key having been read.
  ASSERT_EQ(cpu.SysVersion(), "Windows NT");  // what Wine and every Windows since 2000 report
  EXPECT_EQ(cpu.NetworkOwner(), "Druvok");
  // The NT key has no owner, so the default "Failure" comes back and the 9x key's owner is never
  // read.
  EXPECT_EQ(cpu.NetworkUser(), "Failure");

  // Everything else as the system answers it.
  EXPECT_GT(cpu.CPUSpeed(), 0.0);
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_TRUE(GetVersionExA(&version));
  EXPECT_EQ(cpu.WinVersion(), cs::VersionText(version.dwMajorVersion, version.dwMinorVersion));
  EXPECT_EQ(cpu.WinBuild(), cs::BuildText(version.dwBuildNumber));
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  EXPECT_EQ(cpu.CPU(), cs::ProcessorName(system.dwProcessorType));

  char folder[MAX_PATH] = {};
  GetWindowsDirectoryA(folder, MAX_PATH);
  // The installer writes WinDir in front of its shortcut lines.
  EXPECT_EQ(cpu.WinDir(), rtl::UpperCase(folder) + "\\");
  GetSystemDirectoryA(folder, MAX_PATH);
  EXPECT_EQ(cpu.SysDir(), rtl::UpperCase(folder) + "\\");
  GetModuleFileNameA(nullptr, folder, MAX_PATH);
  // ExtractFilePath keeps the trailing "\", so AppDir adds nothing more.
  EXPECT_EQ(cpu.AppDir(), rtl::UpperCase(rtl::ExtractFilePath(folder)));
  EXPECT_EQ(cpu.CurrentDir(), rtl::UpperCase(current.Path().string()) + "\\");

  MEMORYSTATUS memory{};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatus(&memory);
  EXPECT_EQ(cpu.MemorySize(), cs::KBFigure(static_cast<double>(memory.dwTotalPhys)));
  // MemoryFree is expected to be 1,024 KB however much memory the system reports free.
  EXPECT_EQ(cpu.MemoryFree(), "1" + kSep + "024 KB");
  EXPECT_EQ(cpu.ResourcesSize(), cs::KBFigure(static_cast<double>(memory.dwTotalVirtual)));
  // Free virtual memory changes between calls, so only its grouped form is checked.
  EXPECT_TRUE(std::regex_match(cpu.ResourcesFree(), std::regex("[0-9" + kSep + "]+ KB")));

  EXPECT_EQ(cpu.Drive(), 'C');
  EXPECT_EQ(cpu.DriveNumber(), 3);
  // Drive number 3 is C, the drive the constructor picks.
  EXPECT_EQ(cpu.DriveSize(), cs::KBFigure(static_cast<double>(rtl::os::DiskSize(3))));
  // Free space moves while other tests write; its form is the constructor's.
  EXPECT_TRUE(std::regex_match(cpu.DriveFree(), std::regex("[0-9" + kSep + "]* KB")));
  EXPECT_FALSE(IsWholeKB(cpu.DriveSize()));  // grouped, unlike the accessors' figures
}

TEST_F(RegistryNamesTest, ARegisteredNameThatIsNoTextEndsTheConstruction) {
  PutText(HKEY_LOCAL_MACHINE, kNtNames, "RegisteredOrganization", "Druvok");
  // An owner stored as binary data makes the constructor throw, after the organization read
  // without trouble.
  PutValue(HKEY_LOCAL_MACHINE, kNtNames, "RegisteredOwner", REG_BINARY, "\x01\x02");
  EXPECT_THROW(TCPUSpeed{}, classlib::ERegistryException);
}

// Every property is given a value, but only the drive figures should come out different.
TEST(CPUSpeed, StoredValuesChangeOnlyTheDriveFigures) {
  TCPUSpeed cpu;
  const double speed = cpu.CPUSpeed();
  const std::string before[] = {cpu.NetworkOwner(),  cpu.NetworkUser(), cpu.CPU(),
                                cpu.SysVersion(),    cpu.WinVersion(),  cpu.WinBuild(),
                                cpu.MemorySize(),    cpu.MemoryFree(),  cpu.ResourcesFree(),
                                cpu.ResourcesSize(), cpu.SysDir(),      cpu.WinDir(),
                                cpu.AppDir(),        cpu.CurrentDir()};
  // What a designer's machine left in the form: every property stored, Drive C.
  cpu.Load({.Name = "CPU",
            .Tag = 0,
            .CPUSpeed = 233.86,
            .NetworkOwner = "Firma",
            .NetworkUser = "Autor",
            .CPU = "Intel 486",
            .SysVersion = "Windows 95",
            .WinVersion = "4.0",
            .WinBuild = "950",
            .MemorySize = "32 768 KB",
            .MemoryFree = "1 KB",
            .ResourcesFree = "2 KB",
            .ResourcesSize = "3 KB",
            .Drive = 'C',
            .DriveSize = "999 KB",
            .DriveFree = "998 KB",
            .SysDir = "C:\\WIN95\\SYSTEM\\",
            .WinDir = "C:\\WIN95\\",
            .AppDir = "D:\\",
            .CurrentDir = "D:\\"});
  // Name goes through the base component and is stored as given.
  EXPECT_EQ(cpu.Name, "CPU");
  EXPECT_EQ(cpu.CPUSpeed(), speed);
  const std::string after[] = {cpu.NetworkOwner(),  cpu.NetworkUser(), cpu.CPU(),
                               cpu.SysVersion(),    cpu.WinVersion(),  cpu.WinBuild(),
                               cpu.MemorySize(),    cpu.MemoryFree(),  cpu.ResourcesFree(),
                               cpu.ResourcesSize(), cpu.SysDir(),      cpu.WinDir(),
                               cpu.AppDir(),        cpu.CurrentDir()};
  // The index is printed to name the property that changed.
  for (size_t i = 0; i < std::size(before); ++i) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_EQ(cpu.Drive(), 'C');
  EXPECT_EQ(cpu.DriveNumber(), 3);
  // Load writes Drive, then DriveSize and DriveFree, and each recomputes the figures in the
  // accessors' ungrouped form.
  EXPECT_EQ(cpu.DriveSize(), cs::DriveFigure(rtl::os::DiskSize(3)));
  EXPECT_TRUE(IsWholeKB(cpu.DriveFree())) << cpu.DriveFree();
}

TEST(CPUSpeed, DriveChoosesTheFiguresByLetterInEitherCase) {
  TCPUSpeed cpu;
  const std::string sizeOfC = cs::DriveFigure(rtl::os::DiskSize(3));
  // The lower-case letter is kept as given, yet it still selects drive 3.
  cpu.SetDrive('c');
  EXPECT_EQ(cpu.Drive(), 'c');
  EXPECT_EQ(cpu.DriveNumber(), 3);
  EXPECT_EQ(cpu.DriveSize(), sizeOfC);
  EXPECT_TRUE(IsWholeKB(cpu.DriveFree()));

  cpu.SetDriveSize("junk");  // worked out again, whatever is given
  EXPECT_EQ(cpu.DriveSize(), sizeOfC);

  // Bit 0 of the mask is A, so a clear bit between Z and D is a letter with no drive behind it.
  DWORD drives = GetLogicalDrives();
  char absent = 0;
  for (char letter = 'Z'; letter > 'C' && !absent; --letter)
    if (!(drives & (1u << (letter - 'A')))) absent = letter;
  ASSERT_NE(absent, 0);
  struct Case {
    char drive;
    int number;
  } cases[] = {{'5', -1}, {'[', -1}, {absent, absent - 'A' + 1}};
  for (const Case& c : cases) {
    cpu.SetDrive(c.drive);
    EXPECT_EQ(cpu.Drive(), c.drive);
    EXPECT_EQ(cpu.DriveNumber(), c.number) << c.drive;
    EXPECT_EQ(cpu.DriveSize(), "Invalid") << c.drive;
    EXPECT_EQ(cpu.DriveFree(), "Invalid") << c.drive;
  }
}

TEST(CPUSpeed, MeasurementRunsAtRealtimeAndRestoresBothPriorities) {
  // GetCurrentThread gives a pseudo-handle that means whichever thread uses it, so a real handle
  // is duplicated for the watcher.
  HANDLE self = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                              0, FALSE, DUPLICATE_SAME_ACCESS));
  // Priorities below the defaults show that the earlier values come back, not merely normal ones.
  ASSERT_TRUE(SetPriorityClass(GetCurrentProcess(), BELOW_NORMAL_PRIORITY_CLASS));
  ASSERT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_LOWEST));

  // Looks in the middle of the half-second count, well after the first pause.
  std::atomic<DWORD> classDuring{0};
  std::atomic<int> priorityDuring{0};
  std::atomic<bool> started{false};
  std::thread watcher([&] {
    while (!started) Sleep(1);
    Sleep(260);
    classDuring = GetPriorityClass(GetCurrentProcess());
    priorityDuring = GetThreadPriority(self);
  });
  // Released just before construction, so the watcher's 260 ms counts from the start of the
  // measurement.
  started = true;
  TCPUSpeed cpu;
  watcher.join();
  EXPECT_EQ(classDuring, static_cast<DWORD>(REALTIME_PRIORITY_CLASS));
  EXPECT_EQ(priorityDuring, THREAD_PRIORITY_TIME_CRITICAL);
  // The process class and the thread priority are the ones set before construction.
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_LOWEST);
  // Put back to normal so later tests in the same process run at ordinary priority.
  SetThreadPriority(self, THREAD_PRIORITY_NORMAL);
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
  CloseHandle(self);
}

}  // namespace
