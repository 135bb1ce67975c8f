// The one place where C++ exceptions stop before a system frame: every window procedure
// and timer callback of the library runs its handler through Guarded, which hands an
// escaping exception to the application's default handler and answers fallback.
#pragma once

#include <windows.h>

#include "classlib/Application.h"

namespace classlib {

template <class F>
LRESULT Guarded(F&& handler, LRESULT fallback) noexcept {
  try {
    return handler();
  } catch (...) {
    try {
      Application.HandleException();
    } catch (...) {
      // Nothing may unwind through the system, not even a failure to show the error.
    }
    return fallback;
  }
}

const char* RegisteredClass(const char* name, UINT style);

// Our window class for controls that hold others (group boxes, panels).
struct TWindowClass ContainerClass();

}  // namespace classlib
