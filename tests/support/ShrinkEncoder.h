// A shrink (ZIP method 1) encoder for tests, benchmarks and fuzz seeds: greedy LZW with codes
// of 9 to 13 bits, a width increase sent just before the first code that needs it, and
// partial clears where the options ask for them.
//
// It keeps the reader's code table (codes 257 to 8191; the free list in increasing order; a
// code defined after every code but the first, at the free head, from the previous code and
// the first byte of the current string; a partial clear frees every code in use that is no
// code's prefix), so every code it sends means to the reader what it means here. A partial
// clear is never sent while the previous code is one it would free (a literal goes first):
// the code defined next would have itself for its prefix.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct ShrinkOptions {
  // Input offsets, increasing, at which partial clears are wanted; each is sent at the
  // first code boundary from there on.
  std::vector<size_t> PruneAt;
  // A partial clear once the table has been full for this many codes; negative: never.
  long PruneWhenFullAfter = -1;
};

// What a stream holds, so that a test can tell it covers what it means to.
struct ShrinkStats {
  size_t Codes = 0;           // codes sent, control sequences not counted
  size_t SelfDefining = 0;    // codes sent while still free: defined by their own step
  size_t CodesWhileFull = 0;  // codes sent while the table was full
  size_t Prunes = 0;          // partial clears sent
  size_t Widenings = 0;       // width increases sent
  size_t LongestString = 0;   // bytes of the longest string one code stood for
};

std::string ShrinkBytes(std::string_view data, const ShrinkOptions& options = {},
                        ShrinkStats* stats = nullptr);

}  // namespace testsupport
