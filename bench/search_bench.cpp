// The companion search of the real wizard timed against a bare listing walk of the same tree.
//
//   search_bench times ROOT RUNS   one warm-up of each, then RUNS rounds of: a bare walk
//                                  (FindFirstFileA/FindNextFileA, nothing compared, nothing
//                                  painted), the search (both walks, Label5 painted for every
//                                  folder entered), the search without painting; prints the
//                                  seconds of each run
//   search_bench memory ROOT       one search; prints the process's peak working set and
//                                  peak private bytes before it and after it
//
// ROOT ends in "\". The wizard shows its folder page while the search paints.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "classlib/Application.h"
#include "installer/MGlowny.h"
#include "installer/Settings.h"

using installer::Form1;

namespace {

double Now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

long folders = 0;

void BareWalk(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "*.*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && strcmp(found.cFileName, ".") != 0 &&
        strcmp(found.cFileName, "..") != 0) {
      ++folders;
      BareWalk(folder + found.cFileName + "\\");
    }
  } while (FindNextFileA(h, &found));
  FindClose(h);
}

void Search(const std::string& root) {
  installer::SetDefaults(Form1->InstallSettings);
  Form1->SzukajPRG(root);
  Form1->SzukajDOD(root);
}

void Unpainted(const std::string& root) {
  installer::SetDefaults(Form1->InstallSettings);
  installer::SystemFolders system;
  auto entered = [](const std::string& folder) {
    Form1->CurrentFile = folder;
    ++folders;
  };
  installer::SearchPrograms(system, root, installer::kServerPrograms, installer::Stores::kFolder,
                            Form1->InstallSettings, entered);
  installer::SearchPrograms(system, root, installer::kDesktopPrograms,
                            installer::Stores::kFolderAndFileName, Form1->InstallSettings, entered);
}

template <class F>
double Timed(F walk) {
  folders = 0;
  const double start = Now();
  walk();
  return Now() - start;
}

// Peak working set and peak private bytes, in bytes.
std::pair<size_t, size_t> Peaks() {
  PROCESS_MEMORY_COUNTERS m{};
  m.cb = sizeof m;
  GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m);
  return {m.PeakWorkingSetSize, m.PeakPagefileUsage};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: search_bench times ROOT RUNS | memory ROOT\n");
    return 2;
  }
  const std::string mode = argv[1], root = argv[2];
  classlib::Application.Initialize(classlib::TApplication::Com::kSingleThreaded);
  classlib::Application.SetTitle("Instalator");
  classlib::Application.CreateForm(Form1);
  Form1->Show();
  Form1->BitBtn1.Click();  // the folder page, where Label5 shows
  for (DWORD start = GetTickCount(); GetTickCount() - start < 300; Sleep(10))
    for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);

  if (mode == "memory") {
    const auto before = Peaks();
    Search(root);
    const auto after = Peaks();
    std::printf("working-set %zu %zu private %zu %zu\n", before.first, after.first, before.second,
                after.second);
    return 0;
  }
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  Timed([&] { BareWalk(root); });
  Timed([&] { Search(root); });
  for (int i = 0; i < runs; ++i) {
    const double bare = Timed([&] { BareWalk(root); });
    const long bareFolders = folders;
    const double search = Timed([&] { Search(root); });
    const double unpainted = Timed([&] { Unpainted(root); });
    std::printf("bare %.4f search %.4f unpainted %.4f folders %ld entered %ld\n", bare, search,
                unpainted, bareFolders, folders);
    std::fflush(stdout);
  }
  return 0;
}
