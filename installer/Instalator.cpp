// The installer program: the wizard and its folder picker. No command line.
#include <windows.h>

#include "classlib/Application.h"
#include "installer/MGlowny.h"
#include "installer/Unit2.h"

using classlib::Application;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Application.SetTitle("Instalator");
  try {
    // The shortcuts are made through a COM object on this thread.
    Application.Initialize(classlib::TApplication::Com::kSingleThreaded);
    Application.CreateForm(installer::Form1);
    Application.CreateForm(installer::Form2);
    Application.Run();
  } catch (...) {
    // A form that cannot be made (a registered name that is no text) ends the program,
    // with the reason shown.
    Application.HandleException();
    return 1;
  }
  return 0;
}
