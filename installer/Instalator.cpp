// The installer program: the wizard and its folder picker. No command line.
#include <windows.h>

#include "classlib/Application.h"
#include "installer/MGlowny.h"
#include "installer/Unit2.h"

using classlib::Application;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The shortcuts are made through a COM object on this thread.
  Application.Initialize(classlib::TApplication::Com::kSingleThreaded);
  Application.SetTitle("Instalator");
  Application.CreateForm(installer::Form1);
  Application.CreateForm(installer::Form2);
  Application.Run();
  return 0;
}
