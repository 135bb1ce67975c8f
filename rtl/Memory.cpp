/*
 * Hands out zeroed heap blocks through calloc; a zero-byte request asks for one byte, and failure
 * raises EOutOfMemory instead of returning null.
 */
#include "rtl/Memory.h"

#include <cstdlib>

#include "rtl/Faults.h"
#include "rtl/SysUtils.h"

namespace rtl {

void* AllocateZeroed(size_t bytes) {
  faults::Pass(faults::Site::Allocation);
  void* block = std::calloc(bytes ? bytes : 1, 1);
  if (!block) throw EOutOfMemory();
  return block;
}

void Release(void* block) { std::free(block); }

}  // namespace rtl
