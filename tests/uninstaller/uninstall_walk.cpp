// Walks the uninstaller of an installation through its removal, as a user would, and saves
// a screenshot of the question, the removal and the end:
// uninstall_walk INSTALLATION-FOLDER SCREENSHOT-FOLDER. The screenshot folder is named
// relative to the current folder; the uninstaller runs from its own file in the
// installation folder.
#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "tests/installer/WizardDriver.h"

using wizardtest::Program;
using wizardtest::WaitFor;

namespace {

void Shot(const Program& u, const std::string& folder, const char* name) {
  std::string png = folder + "\\" + name;
  u.Screenshot(png);
  std::printf("%s\n", png.c_str());
}

// A box the uninstaller shows instead of going on, as an error.
void StopAtBox(const Program& u, const char* what) {
  HWND box = u.WaitBox("Uninstall", 0);
  throw std::runtime_error(box ? std::string(what) + ": " + Program::BoxText(box) : what);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: uninstall_walk INSTALLATION-FOLDER SCREENSHOT-FOLDER\n");
    return 2;
  }
  CoInitialize(nullptr);
  const std::string installation = argv[1];
  const std::string folder = argv[2];
  CreateDirectoryA(folder.c_str(), nullptr);
  try {
    Program u(installation + "\\Uninstall.exe", installation, wizardtest::kUninstallerCaption);
    Sleep(500);  // let it paint, and its start-up test run
    if (u.WaitBox("Uninstall", 0)) StopAtBox(u, "the uninstaller did not start");
    Shot(u, folder, "uninstall-1-question.png");
    u.Press(u.Button("&TAK"));
    HWND usuwanie = u.Window();
    if (!WaitFor(10000, [&] {
          return u.LabelShows(usuwanie, {136, 56, 136, 56}, "Usuwanie:", {.bold = true});
        }))
      StopAtBox(u, "the removal did not start");
    Sleep(1000);  // a second into the list
    Shot(u, folder, "uninstall-2-removal.png");
    if (!WaitFor(60000, [&] { return IsWindowVisible(u.Button("&ZAMKNIJ")); }))
      StopAtBox(u, "the removal did not end");
    Sleep(300);
    Shot(u, folder, "uninstall-3-end.png");
    u.Press(u.Button("&ZAMKNIJ"));
    if (!u.WaitExit(10000)) throw std::runtime_error("the uninstaller did not end");
    if (DWORD code = u.ExitCode())
      throw std::runtime_error("the uninstaller ended with exit code " + std::to_string(code));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "uninstall_walk: %s\n", e.what());
    return 1;
  }
  return 0;
}
