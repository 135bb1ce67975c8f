// Heap blocks for the archive reader's buffers and tables. A block that cannot be had raises
// the run-time library's EOutOfMemory, as its allocation does; nothing returns null.
#pragma once

#include <cstddef>

namespace rtl {

// A block of bytes, all zero. Raises EOutOfMemory.
void* AllocateZeroed(size_t bytes);
// Gives back a block of AllocateZeroed; nothing for null.
void Release(void* block);

}  // namespace rtl
