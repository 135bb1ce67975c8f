/*
 * Keeps one armed fault and per-site counts in file-level state. Pass counts each operation,
 * raises once at the chosen count, and otherwise informs the watcher.
 */
#include "rtl/Faults.h"

namespace rtl::faults {
namespace {

struct Seam {
  Site site = Site::Allocation;
  int raiseAt = 0;  // 0: inert
  int counts[2] = {};
};
Seam seam;
Watcher watcher = nullptr;

int Index(Site site) { return site == Site::Allocation ? 0 : 1; }

}  // namespace

void RaiseAt(Site site, int k) { seam = Seam{site, k, {}}; }

void Disarm() { seam = Seam{}; }

int Count(Site site) { return seam.counts[Index(site)]; }

void Watch(Watcher w) { watcher = w; }

void Pass(Site site) {
  const int count = ++seam.counts[Index(site)];
  if (seam.raiseAt != 0 && site == seam.site && count == seam.raiseAt) {
    // Disarmed before throwing, so later passes only count.
    seam.raiseAt = 0;
    if (site == Site::Allocation) throw EOutOfMemory();
    throw EInjectedFault();
  }
  if (watcher) watcher(site);
}

}  // namespace rtl::faults
