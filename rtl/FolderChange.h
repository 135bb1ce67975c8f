// The run-time library's change of the current folder, with I/O checking off.
#pragma once

#include <cstdint>

namespace rtl {

// Makes path the process's current folder; returns the I/O result (0 = done, 3 when the
// path or a folder on it is missing, 267 when it names a file, ...). An empty path is
// refused with 3, as the run-time library refuses it.
uint32_t ChangeFolderResult(const char* path);

}  // namespace rtl
