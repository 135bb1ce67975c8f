// Walks the installer through an installation with its default folder, as a user would,
// and saves a screenshot of every page: wizard_walk INSTALATOR.EXE SCREENSHOT-FOLDER.
// The folder is named relative to the current folder; the installer runs in C:\.
#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "tests/installer/WizardDriver.h"

using wizardtest::Installer;
using wizardtest::WaitFor;

namespace {

bool Shot(const Installer& wizard, const std::string& folder, const char* name) {
  Sleep(500);  // let the page paint
  std::string png = folder + "\\" + name;
  wizard.Screenshot(png);
  std::printf("%s\n", png.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wizard_walk INSTALATOR.EXE SCREENSHOT-FOLDER\n");
    return 2;
  }
  CoInitialize(nullptr);
  const std::string folder = argv[2];
  CreateDirectoryA(folder.c_str(), nullptr);
  try {
    Installer wizard(argv[1], "C:\\");
    Shot(wizard, folder, "wizard-1-information.png");
    wizard.Press(wizard.Button("&Dalej"));
    if (!WaitFor(10000, [&] { return IsWindowVisible(wizard.GroupBox(" Instalacja: ")); }))
      throw std::runtime_error("the folder page did not show");
    Shot(wizard, folder, "wizard-2-folder.png");
    wizard.Press(wizard.Button("&Dalej"));
    if (!WaitFor(120000, [&] { return wizard.Button("Zakończ") != nullptr; })) {
      HWND box = wizard.WaitBox("Instalator", 0);
      throw std::runtime_error(box ? "the installation stopped: " + Installer::BoxText(box)
                                   : "the installation did not finish");
    }
    Shot(wizard, folder, "wizard-3-finish.png");
    std::printf("installed into %s\n", wizardtest::TextOf(wizard.FolderEdit()).c_str());
    wizard.Press(wizard.Button("Zakończ"));
    if (!wizard.WaitExit(10000)) throw std::runtime_error("the installer did not end");
    if (DWORD code = wizard.ExitCode())
      throw std::runtime_error("the installer ended with exit code " + std::to_string(code));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wizard_walk: %s\n", e.what());
    return 1;
  }
  return 0;
}
