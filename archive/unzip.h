// Member extraction: unpacks one member of a ZIP archive into one file.
//
// Single-threaded: the extraction state is global to the process, so one member is
// unpacked at a time; a nested call (from a message handler run by the pump) is refused
// with ExtractBusy. On Windows the thread's messages are dispatched while a member is
// unpacked; elsewhere there is no message queue.
#pragma once

#include <cstdint>

namespace archive {

// Result codes of ExtractMember and of every decoder.
inline constexpr int ExtractOk = 0;
inline constexpr int ExtractCrcError = 1;
inline constexpr int ExtractWriteError = 2;
inline constexpr int ExtractReadError = 3;
inline constexpr int ExtractArchiveError = 4;
inline constexpr int ExtractUserAbort = 5;
inline constexpr int ExtractUnsupported = 6;
inline constexpr int ExtractEncrypted = 7;
inline constexpr int ExtractBusy = -1;

// The folder attribute of Attr: the member is a folder.
inline constexpr uint16_t FolderAttribute = 0x10;

// Unpacks the member whose local header stands at Offset of the archive ZipName into the
// file OutName (a name ending in "\" names a folder). NotifyWindow (a window handle, 0 for
// none) receives progress notices as WM_COMMAND with NotifyId; without a window a nonzero
// NotifyId is the virtual-key code of an abort key. Returns one of the codes above.
int ExtractMember(const char* ZipName, const char* OutName, uint16_t Attr, uint32_t Offset,
                  uintptr_t NotifyWindow, int16_t NotifyId);

// Bit k set: method k is unpacked.
uint32_t SupportedMethodMask();

}  // namespace archive
