// Path, time and attribute operations of the member extraction. Internal to the archive
// reader; declared apart so that tests reach them.
#pragma once

#include <cstdint>

#include "rtl/os.h"

namespace archive {

// Splits a text in place at sep, one component a call: a non-null s starts a new split,
// nullptr goes on from the saved position. Writes a zero over each separator found;
// consecutive separators give empty components; nullptr once the text is used up.
char* NextPathToken(char* s, char sep);

// Make name the current folder / create it; the system error code, 0 when done.
uint32_t EnterFolder(const char* name);
uint32_t MakeFolder(const char* name);

struct DosDateTimeFields {
  uint16_t Year, Month, Day, Hour, Minute, Second;
};
// Time in the low 16 bits, date in the high 16 bits, packed in the DOS manner.
DosDateTimeFields UnpackDosDateTime(uint32_t packed);
// Sets the file's last-write time from a packed DOS time read on the local clock; a
// failure (a packed value that is no calendar time, for one) is not reported.
void SetOutputFileTime(rtl::os::File file, uint32_t packed);
// A failure is not reported.
void SetOutputAttributes(const char* name, uint16_t attr);

}  // namespace archive
