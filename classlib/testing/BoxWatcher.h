// For tests: a thread that waits for a message box with a given title, reads it and
// presses its OK button, so a test can look at a box its own thread shows modally.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace classlib::testing {

struct SeenBox {
  bool found = false;
  std::string title, text;
  bool stopIcon = false;  // the system's hand (stop) icon is shown
  bool okOnly = false;    // an OK button and no other button
};

class BoxWatcher {
 public:
  // Starts watching for a dialog of this process titled title, for up to timeoutMs.
  explicit BoxWatcher(std::string title, DWORD timeoutMs = 30000);
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;
  ~BoxWatcher();
  // Waits for the watcher to finish and gives what it saw.
  SeenBox Result();

 private:
  void Watch(DWORD timeoutMs);

  std::string title_;
  SeenBox seen_;
  std::thread thread_;
};

}  // namespace classlib::testing
