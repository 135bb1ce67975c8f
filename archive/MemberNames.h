// The names the archive reader will not write: what would take a member out of its target
// folder, or into a device, on Windows. The same rules hold on every host, so that an
// archive unpacks alike everywhere.
#pragma once

#include <string_view>

namespace archive {

// True when a member name has a ".." component: a step out of the target folder.
bool HasParentStep(std::string_view name);

// True when a component of name, split at "\" and at "/" (the first and the last included),
// is one that Windows opens as a device in every folder: CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM0 to COM9 and LPT0 to LPT9 (also with the superscript digits of the Western
// code pages, bytes B9, B2 and B3), in any case, alone or followed by spaces and then by
// "." or ":" and anything ("nul .txt", "COM1.txt.gz").
bool HasDeviceComponent(std::string_view name);

// True when a member name, relative to the target folder, would leave it: a ".."
// component, a ":" in any place (on Windows a drive, "D:" or "C:..", that moves the folder
// walk elsewhere, or a stream of a file, "f.txt:s"), or a device component.
bool LeavesTargetFolder(std::string_view name);

// True when a full output name must not be written: a ":" in a component after the first
// (the first may name the drive) or a device component. A ".." is the caller's to judge.
bool IsRefusedOutputName(std::string_view name);

}  // namespace archive
