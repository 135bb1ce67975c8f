// The run-time library's file and folder operations by name. Each raising one throws
// EInOutError with the system's result ("File not found", "File access denied", ...).
#pragma once

#include <string>

namespace rtl {

// True when name is an existing file (a folder is no file).
bool FileExists(const std::string& name);
void EraseFile(const std::string& name);
// Creates one folder level: its parent must exist.
void MakeFolder(const std::string& name);
// Removes a folder, which succeeds only when it is empty.
void RemoveFolder(const std::string& name);

}  // namespace rtl
