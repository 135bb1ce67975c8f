// For tests in the installer's process: the program's forms, made once, as its program block
// makes them.
#pragma once

#include "classlib/Application.h"
#include "installer/MGlowny.h"
#include "installer/Unit2.h"

namespace installer::testing {

inline void MakeWizardForms() {
  if (Form1) return;
  classlib::Application.Initialize(classlib::TApplication::Com::kSingleThreaded);
  classlib::Application.SetTitle("Instalator");
  classlib::Application.CreateForm(Form1);
  classlib::Application.CreateForm(Form2);
}

}  // namespace installer::testing
