// The member extraction against real windows, a real message queue and real drive letters.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/UnzipAll.h"
#include "archive/unzip.h"
#include "archive/unzip_state.h"
#include "rtl/Faults.h"
#include "rtl/SysUtils.h"
#include "tests/support/BitWriter.h"
#include "tests/support/ImplodeEncoder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShrinkEncoder.h"
#include "tests/support/ZipWriter.h"

using namespace archive;
using testsupport::ScratchFolder;
using testsupport::ZipLayout;
using testsupport::ZipMember;
using testsupport::ZipWriter;

namespace {

// What the test window saw, and how it answers.
struct WindowLog {
  std::vector<int> percentages;
  std::vector<WPARAM> commands;
  int abortAt = -1;  // answer FFFF to the notice with this percentage
  int nestedResult = 1000;
  bool postQuitFromTimer = false;
  int timerTicks = 0;
} g_log;

LRESULT CALLBACK TestWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    auto* word = reinterpret_cast<uint16_t*>(lParam);
    g_log.commands.push_back(wParam);
    g_log.percentages.push_back(*word);
    if (*word == g_log.abortAt) *word = 0xFFFF;
    return 0;
  }
  if (msg == WM_TIMER) {
    KillTimer(window, wParam);
    ++g_log.timerTicks;
    g_log.nestedResult = ExtractMember("t.zip", "nested.bin", 0, 0, 0, 0);
    if (g_log.postQuitFromTimer) PostQuitMessage(3);
    return 0;
  }
  return DefWindowProcA(window, msg, wParam, lParam);
}

class TestWindow {
 public:
  TestWindow() {
    static const ATOM atom = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = TestWindowProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "VorlekArchiveTestWindow";
      return RegisterClassA(&wc);
    }();
    EXPECT_NE(atom, 0);
    handle_ = CreateWindowExA(0, "VorlekArchiveTestWindow", "archive test", WS_OVERLAPPEDWINDOW, 0,
                              0, 200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(handle_, nullptr);
    g_log = WindowLog{};
  }
  ~TestWindow() { DestroyWindow(handle_); }
  HWND Handle() const { return handle_; }
  uintptr_t Id() const { return reinterpret_cast<uintptr_t>(handle_); }

 private:
  HWND handle_;
};

// A stored member of several 32768-byte blocks, so that the pump and the notices run often.
uint32_t WriteArchive(const ScratchFolder& scratch) {
  ZipLayout layout;
  scratch.WriteFile("t.zip", ZipWriter().Add(ZipMember::Stored("big.bin", testsupport::PseudoRandomBytes(200000))).Build(&layout));
  return layout.LocalOffsets[0];
}

std::string CurrentFolder() {
  char buffer[MAX_PATH + 1];
  DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  return std::string(buffer, n);
}

bool QuitQueued() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

}  // namespace

TEST(ExtractMemberWin32, NoticesGoToTheWholeWindowHandleWithTheCommandId) {
  ScratchFolder scratch;
  TestWindow window;
  uint32_t offset = WriteArchive(scratch);
  // Window handles here do not fit in 16 bits (Wine gives 0x20044 and the like): a cut
  // handle would send the notices astray.
  ASSERT_EQ(ExtractMember("t.zip", "out.bin", 0, offset, window.Id(), -2), ExtractOk);
  EXPECT_EQ(scratch.ReadFile("out.bin"), testsupport::PseudoRandomBytes(200000));
  ASSERT_GE(g_log.percentages.size(), 3u);
  EXPECT_EQ(g_log.percentages.front(), 0);  // the opening notice
  EXPECT_EQ(g_log.percentages.back(), 100);  // the closing notice
  for (size_t i = 1; i + 1 < g_log.percentages.size(); ++i)
    EXPECT_GT(g_log.percentages[i], g_log.percentages[i - 1]) << i;  // only on a change
  for (WPARAM command : g_log.commands) EXPECT_EQ(command, 0xFFFFFFFEu);  // -2, 32 bits wide
}

TEST(ExtractMemberWin32, AnAbortAnswerEndsWith5AndLeavesNoFile) {
  ScratchFolder scratch;
  uint32_t offset = WriteArchive(scratch);
  for (int abortAt : {100, 32}) {  // the closing notice; a progress notice mid-way
    SCOPED_TRACE(abortAt);
    TestWindow window;
    g_log.abortAt = abortAt;
    EXPECT_EQ(ExtractMember("t.zip", "out.bin", 0, offset, window.Id(), 7), ExtractUserAbort);
    EXPECT_FALSE(scratch.Exists("out.bin"));
  }
}

// The shrink decoder looks at the abort before every code: an answer mid-way ends it.
TEST(ExtractMemberWin32, AnAbortAnswerEndsAShrunkMemberWith5) {
  ScratchFolder scratch;
  const std::string plain = testsupport::PseudoRandomBytes(200000);
  const ZipMember shrunk = ZipMember::Raw("s.bin", 1, testsupport::ShrinkBytes(plain), plain);
  scratch.WriteFile("s.zip", ZipWriter().Add(shrunk).Build());
  TestWindow window;
  g_log.abortAt = 32;
  EXPECT_EQ(ExtractMember("s.zip", "out.bin", 0, 0, window.Id(), 7), ExtractUserAbort);
  EXPECT_FALSE(scratch.Exists("out.bin"));
  EXPECT_EQ(g_log.percentages.back(), 32);  // nothing was sent after the abort
}

TEST(ExtractMemberWin32, AHandlerRunByThePumpIsRefusedAsBusyAndAQuitIsLost) {
  ScratchFolder scratch;
  TestWindow window;
  uint32_t offset = WriteArchive(scratch);
  g_log.postQuitFromTimer = true;
  ASSERT_NE(SetTimer(window.Handle(), 1, 1, nullptr), 0u);
  Sleep(30);  // the timer is due when the extraction first pumps
  EXPECT_EQ(ExtractMember("t.zip", "out.bin", 0, offset, 0, 0), ExtractOk);
  EXPECT_EQ(g_log.timerTicks, 1);
  EXPECT_EQ(g_log.nestedResult, ExtractBusy);
  EXPECT_FALSE(scratch.Exists("nested.bin"));
  EXPECT_EQ(scratch.ReadFile("out.bin"), testsupport::PseudoRandomBytes(200000));
  EXPECT_FALSE(QuitQueued());  // taken from the queue by the pump, and lost
}

TEST(ExtractMemberWin32, TheAbortKeyHeldDownAborts) {
  ScratchFolder scratch;
  uint32_t offset = WriteArchive(scratch);
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = VK_F9;
  ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  const bool down = GetAsyncKeyState(VK_F9) < 0;
  int withKey = ExtractMember("t.zip", "out.bin", 0, offset, 0, VK_F9);
  bool leftBehind = scratch.Exists("out.bin");
  input.ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
  if (!down) GTEST_SKIP() << "this desktop does not report injected keys as down";
  EXPECT_EQ(withKey, ExtractUserAbort);
  EXPECT_FALSE(leftBehind);
  // Released, the same key aborts nothing; nor does a key code without a notify window.
  while (GetAsyncKeyState(VK_F9) < 0) Sleep(5);
  EXPECT_EQ(ExtractMember("t.zip", "out.bin", 0, offset, 0, VK_F9), ExtractOk);
}

TEST(ExtractMemberWin32, TheFolderWalkStartsAtTheDriveRootAndComesBack) {
  ScratchFolder scratch;
  uint32_t offset = WriteArchive(scratch);
  const std::string here = CurrentFolder();
  ASSERT_EQ(here[1], ':');
  const std::string out = here + "\\new1\\new2\\x.bin";
  ASSERT_EQ(ExtractMember("t.zip", out.c_str(), 0, offset, 0, 0), ExtractOk);
  EXPECT_EQ(CurrentFolder(), here);
  EXPECT_EQ(scratch.ReadFile("new1\\new2\\x.bin"), testsupport::PseudoRandomBytes(200000));
  // A folder name with the drive letter: created, nothing written.
  const std::string folder = here + "\\f1\\f2\\";
  ASSERT_EQ(ExtractMember("t.zip", folder.c_str(), 0, offset, 0, 0), ExtractOk);
  EXPECT_TRUE(FolderExists("f1\\f2"));
  EXPECT_EQ(CurrentFolder(), here);
  // A drive that does not exist: nothing can be made.
  EXPECT_EQ(ExtractMember("t.zip", "Q:\\no\\such\\x.bin", 0, offset, 0, 0), ExtractWriteError);
  EXPECT_EQ(CurrentFolder(), here);
}

TEST(ExtractArchiveWin32, AnAbsoluteTargetWithADriveLetter) {
  ScratchFolder scratch;
  scratch.WriteFile("p.zip", ZipWriter()
                                 .Add(ZipMember::Folder("sub/"))
                                 .Add(ZipMember::Stored("sub/a.txt", "a"))
                                 .Add(ZipMember::Stored("deep/er/b.txt", "b"))
                                 .Add(ZipMember::Stored("c.txt", "c"))
                                 .Build());
  const std::string here = CurrentFolder();
  const std::string target = here + "\\X\\Y\\";
  std::vector<std::string> fileNames(3001);
  int fileCount = 0;
  std::string currentFile;
  ExtractArchive("p.zip", target, fileNames, fileCount, currentFile);
  EXPECT_EQ(fileCount, 4);
  EXPECT_EQ(fileNames[1], target + "sub\\");
  EXPECT_EQ(currentFile, target + "c.txt");
  EXPECT_EQ(CurrentFolder(), here);
  EXPECT_EQ(scratch.ReadFile("X\\Y\\sub\\a.txt"), "a");
  EXPECT_EQ(scratch.ReadFile("X\\Y\\deep\\er\\b.txt"), "b");
  EXPECT_EQ(scratch.ReadFile("X\\Y\\c.txt"), "c");
}

TEST(ExtractMemberWin32, AFailedMemberThatCannotBeDeletedRaisesAndLeavesTheGuardSet) {
  ScratchFolder scratch;
  ZipMember cut = ZipMember::Stored("cut.bin", testsupport::PseudoRandomBytes(70000));
  cut.CompressedSize = 90000;  // more than the archive holds: the copy fails with 3
  ZipLayout layout;
  scratch.WriteFile("t.zip", ZipWriter().Add(cut).Add(ZipMember::Stored("ok.txt", "ok")).Build(&layout));
  scratch.WriteFile("held.bin", "");
  // Held open without delete sharing: the extraction may write it but not delete it.
  HANDLE held = CreateFileA("held.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_THROW(ExtractMember("t.zip", "held.bin", 0, layout.LocalOffsets[0], 0, 0), rtl::EInOutError);
  CloseHandle(held);
  // The extraction that raised still counts as running while its last pump is recent.
  EXPECT_EQ(ExtractMember("t.zip", "ok.txt", 0, layout.LocalOffsets[1], 0, 0), ExtractBusy);
  State.LastPumpTick -= 60001;
  EXPECT_EQ(ExtractMember("t.zip", "ok.txt", 0, layout.LocalOffsets[1], 0, 0), ExtractOk);
  EXPECT_EQ(scratch.ReadFile("ok.txt"), "ok");
  EXPECT_EQ(State.OutputWindow, nullptr);
}

TEST(ExtractArchiveWin32, AnIoExceptionPassesThroughWithEveryPathRecorded) {
  ScratchFolder scratch;
  ZipMember cut = ZipMember::Stored("held.bin", testsupport::PseudoRandomBytes(70000));
  cut.CompressedSize = 90000;
  scratch.WriteFile("p.zip", ZipWriter().Add(ZipMember::Stored("first.txt", "1")).Add(cut)
                                 .Add(ZipMember::Stored("never.txt", "3")).Build());
  scratch.WriteFile("t\\held.bin", "");
  HANDLE held = CreateFileA("t\\held.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::vector<std::string> fileNames(3001);
  int fileCount = 0;
  std::string currentFile;
  EXPECT_THROW(ExtractArchive("p.zip", "t\\", fileNames, fileCount, currentFile), rtl::EInOutError);
  CloseHandle(held);
  State.ExtractInProgress = false;  // the raised extraction is over for this process
  EXPECT_EQ(fileCount, 3);
  EXPECT_EQ(fileNames[3], "t\\never.txt");
  EXPECT_EQ(currentFile, "t\\held.bin");
  EXPECT_EQ(scratch.ReadFile("t\\first.txt"), "1");
  EXPECT_FALSE(scratch.Exists("t\\never.txt"));
}

// The erase of an interrupted member's file may fail while the exception unwinds (the file
// is held open by another program): it is passed over, and the first exception is the one
// that arrives.
TEST(ExtractMemberWin32, AnInterruptedMemberWhoseFileCannotBeErasedRaisesItsOwnException) {
  ScratchFolder scratch;
  const std::string data = testsupport::PseudoRandomBytes(100000);
  ZipLayout layout;
  scratch.WriteFile(
      "t.zip", ZipWriter()
                   .Add(ZipMember::Raw("m", 8, testsupport::FixedCodeLiterals(data, 20000), data))
                   .Build(&layout));
  scratch.WriteFile("held.bin", "");
  HANDLE held = CreateFileA("held.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  rtl::faults::RaiseAt(rtl::faults::Site::Allocation, 6);  // a table of the third block
  EXPECT_THROW(ExtractMember("t.zip", "held.bin", 0, layout.LocalOffsets[0], 0, 0),
               rtl::EOutOfMemory);
  rtl::faults::Disarm();
  CloseHandle(held);
  State.ExtractInProgress = false;
  EXPECT_TRUE(scratch.Exists("held.bin"));
  EXPECT_EQ(State.OutputWindow, nullptr);
  EXPECT_FALSE(State.ArchiveFile.IsOpen());
}

// The implode decoder polls the abort between symbols: an abort answered to a progress
// notice mid-way ends the member with 5, and no file is left.
TEST(ExtractMemberWin32, AnAbortMidwayEndsAnImplodedMember) {
  ScratchFolder scratch;
  const std::string plain = testsupport::PseudoRandomBytes(200000);
  for (uint16_t flags : {testsupport::ImplodeFlagLiteralTree | testsupport::ImplodeFlag8K, 0}) {
    SCOPED_TRACE(flags);
    scratch.WriteFile("t.zip",
                      ZipWriter().Add(testsupport::ImplodedMember("m.bin", plain, flags)).Build());
    TestWindow window;
    g_log.abortAt = 32;
    EXPECT_EQ(ExtractMember("t.zip", "out.bin", 0, 0, window.Id(), 7), ExtractUserAbort);
    EXPECT_FALSE(scratch.Exists("out.bin"));
    EXPECT_EQ(g_log.percentages.back(), 32);  // nothing after the answer, no closing notice
  }
}
