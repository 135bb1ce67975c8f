// The uninstaller program: one window, started from the installation folder. No command
// line; no title of its own, so its boxes carry the program file's name.
#include <windows.h>

#include "classlib/Application.h"
#include "uninstaller/Unit1.h"

using classlib::Application;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    Application.Initialize();
    Application.CreateForm(uninstaller::Form1);
    Application.Run();
  } catch (...) {
    // A form that cannot be made ends the program, with the reason shown.
    Application.HandleException();
    return 1;
  }
  return 0;
}
