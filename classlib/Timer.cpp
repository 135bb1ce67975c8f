#include "classlib/Timer.h"

#include <map>

#include "classlib/Guard.h"

namespace classlib {
namespace {

// The timers that are switched on, by the system's id. Never destroyed: timers of forms
// that static objects own leave it while the program is torn down, in whatever order the
// statics go.
std::map<UINT_PTR, TTimer*>& Running() {
  static auto* const timers = new std::map<UINT_PTR, TTimer*>;
  return *timers;
}

}  // namespace

TTimer::TTimer(TComponent* owner, const TTimerSpec& spec)
    : TComponent(owner), interval_(spec.interval), enabled_(spec.enabled) {
  Update();
}

TTimer::~TTimer() {
  enabled_ = false;
  Update();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void TTimer::SetInterval(UINT interval) {
  if (interval == interval_) return;
  interval_ = interval;
  Update();
}

void TTimer::Update() {
  if (id_) {
    KillTimer(nullptr, id_);
    Running().erase(id_);
    id_ = 0;
  }
  if (enabled_ && interval_ > 0) {
    id_ = SetTimer(nullptr, 0, interval_, Tick);
    if (id_) Running()[id_] = this;
  }
}

void CALLBACK TTimer::Tick(HWND, UINT, UINT_PTR id, DWORD) {
  Guarded(
      [id]() -> LRESULT {
        auto it = Running().find(id);
        if (it != Running().end() && it->second->OnTimer) it->second->OnTimer(it->second);
        return 0;
      },
      0);
}

}  // namespace classlib
