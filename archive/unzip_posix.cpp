// No message queue, no windows and no keyboard here: nothing to dispatch, nobody to
// notify, and the abort key is never down.
#include "archive/unzip_host.h"

namespace archive::host {

void DispatchPendingMessages(uintptr_t) {}

void SendProgressNotice(uintptr_t, int16_t, uint16_t*) {}

bool AbortKeyDown(int16_t) { return false; }

}  // namespace archive::host
