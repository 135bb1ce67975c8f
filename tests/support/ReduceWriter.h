// Writes the reduced methods (2 to 5, factors 1 to 4) for tests and benchmarks, in two
// steps: a stream of bytes in which literals and matches are escape sequences around 144
// (ReduceTokens), then that stream coded through follower sets, one set of likely next
// bytes for each byte value. Both steps are open to tests, so that hand-made streams can
// hold exactly the cases a test wants.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/BitWriter.h"

namespace testsupport {

// The byte stream of a reduced member before follower coding, and the output it stands for.
class ReduceTokens {
 public:
  explicit ReduceTokens(int factor);  // 1 to 4

  int Factor() const { return factor_; }
  unsigned LengthMask() const;
  unsigned MaxLength() const;    // 3 + the mask + 255
  unsigned MaxDistance() const;  // 256 times the distance part's values
  // A match of 3 bytes from at most 256 back would read as the literal 144.
  static bool Encodable(unsigned length, unsigned distance) { return length > 3 || distance > 256; }

  void Literal(uint8_t b);  // 144 is sent as 144 0
  void Literals(std::string_view bytes);
  // Bytes from before the first output byte come out as zeros.
  void Match(unsigned length, unsigned distance);

  const std::string& Symbols() const { return symbols_; }  // what the decoder reads
  const std::string& Plain() const { return plain_; }      // what it must write

 private:
  int factor_;
  std::string symbols_, plain_;
};

// Greedy matches found through hash chains, as long and as near as the factor allows.
ReduceTokens FindMatches(std::string_view plain, int factor);

// Follower sets of at most 63 bytes each, indexed by the byte before.
using FollowerSets = std::array<std::string, 256>;

enum class FollowerChoice {
  Best,   // for each byte, the set size that makes the stream shortest
  Empty,  // every byte sent in 8 plain bits
  Full,   // 63 followers everywhere: the most frequent, then the other byte values
};
FollowerSets ChooseFollowerSets(std::string_view symbols, FollowerChoice choice);

// Bits of an index into a set of n followers (n at least 1).
unsigned IndexBits(size_t n);
// The sets as the stream starts with them: from byte 255 down to 0, a 6-bit size and the
// followers in 8 bits each.
void WriteFollowerSets(BitWriter& w, const FollowerSets& sets);
// The bytes, each through the set of the byte before it (0 before the first).
void WriteFollowerCoded(BitWriter& w, const FollowerSets& sets, std::string_view symbols,
                        uint8_t last = 0);

// A whole member's compressed data.
std::string CodeWithFollowers(std::string_view symbols, const FollowerSets& sets);
std::string Reduce(std::string_view plain, int factor,
                   FollowerChoice choice = FollowerChoice::Best);

}  // namespace testsupport
