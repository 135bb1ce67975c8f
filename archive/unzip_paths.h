// Path, time and attribute operations of the member extraction. Internal to the archive
// reader; declared apart so that tests reach them.
#pragma once

#include <cstdint>
#include <string_view>

#include "rtl/os.h"

namespace archive {

// Splits a text in place at sep, one component a call: a non-null s starts a new split,
// nullptr goes on from the saved position. Writes a zero over each separator found;
// consecutive separators give empty components; nullptr once the text is used up.
char* NextPathToken(char* s, char sep);

// True when a component of name, split at "\" and at "/" (the first and the last included),
// is one that Windows opens as a device in every folder: CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM0 to COM9 and LPT0 to LPT9 (also with the superscript digits of the Western
// code pages, bytes B9, B2 and B3), in any case, alone or followed by spaces and then by
// "." or ":" and anything ("nul .txt", "COM1.txt.gz"). Refused on every host, so that an
// archive unpacks alike everywhere.
bool HasDeviceComponent(std::string_view name);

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
