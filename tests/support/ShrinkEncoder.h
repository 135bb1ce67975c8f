// A shrink (ZIP method 1) encoder for tests, benchmarks and fuzz seeds: greedy LZW with codes
// of 9 to 13 bits, a width increase sent just before the first code that needs it, and
// partial clears where the options ask for them.
//
// It keeps the decoder's own code table (the free list in increasing order, a code added
// after every code but the first, at the free head, from the previous code and the first
// byte of the current string), so every code it sends means to the reader what it means
// here. Two rules keep the streams plain for any reader of the format: a partial clear is
// sent only while the codes in use are exactly those below the free head, and never while
// the previous code is one it would free (a literal is sent first then).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct ShrinkOptions {
  // Input offsets, increasing, at which partial clears are wanted; each is sent at the
  // first code boundary from there on at which the rules above allow one.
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
