// A timer that calls OnTimer every Interval milliseconds while it is enabled. Its ticks
// come as messages: they arrive only while the thread's messages are dispatched.
#pragma once

#include <windows.h>

#include "classlib/Component.h"
#include "classlib/Controls.h"

namespace classlib {

struct TTimerSpec {
  UINT interval = 1000;
  bool enabled = true;
};

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner, const TTimerSpec& spec = {});
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  UINT Interval() const { return interval_; }
  void SetInterval(UINT interval);
  TNotifyEvent OnTimer;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD);
  void Update();

  UINT interval_;
  bool enabled_;
  UINT_PTR id_ = 0;
};

}  // namespace classlib
