// An implode encoder (ZIP method 6) for tests, benchmarks and fuzz seeds: the member's data
// is three (or two) bit-length lists of prefix codes, then a stream of flag bits, literals and
// matches over a 4K or 8K dictionary. ImplodeWriter writes any such stream symbol by symbol,
// hand-made ones included; Implode compresses whole inputs with it.
//
// Codes are the canonical codes of their lengths (shorter first, within a length by symbol),
// and every code goes into the stream with its bits complemented, first bit highest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/BitWriter.h"
#include "tests/support/ZipWriter.h"

namespace testsupport {

// General-purpose flags of an imploded member: the 8K dictionary, and a literal tree.
inline constexpr uint16_t ImplodeFlag8K = 0x0002;
inline constexpr uint16_t ImplodeFlagLiteralTree = 0x0004;

// The four variants under the names the tools give them, in the order they take them in turn.
struct ImplodeVariant {
  const char* Name;
  uint16_t Flags;
};
inline constexpr ImplodeVariant kImplodeVariants[] = {
    {"lit8k", ImplodeFlagLiteralTree | ImplodeFlag8K},
    {"lit4k", ImplodeFlagLiteralTree},
    {"plain8k", ImplodeFlag8K},
    {"plain4k", 0},
};

// What one combination of the flags allows.
struct ImplodeLimits {
  unsigned MinLength, MaxLength, MaxDistance, LowDistanceBits;
  static ImplodeLimits Of(uint16_t flags);
};

// The bit-length list of one tree: the entry count less 1, then one byte per run of equal
// lengths (at most 16 codes a byte): low nibble length - 1, high nibble run - 1.
std::string ImplodeLengthList(const std::vector<uint8_t>& lengths);

// Lengths (1 to 16) of a complete prefix code in which every symbol has a code, shorter for
// symbols counted more often.
std::vector<uint8_t> ImplodeCodeLengths(const std::vector<uint64_t>& counts);
// Lengths (1 to 16) of a complete prefix code drawn at random: deep codes of every length.
std::vector<uint8_t> RandomImplodeCodeLengths(unsigned symbols, uint32_t seed);

class ImplodeWriter {
 public:
  // Lists for the lengths given (the literal lengths only with ImplodeFlagLiteralTree); the
  // trees need not be complete, for streams a decoder must refuse.
  ImplodeWriter(uint16_t flags, const std::vector<uint8_t>& literalLengths,
                const std::vector<uint8_t>& lengthLengths,
                const std::vector<uint8_t>& distanceLengths);

  void Literal(uint8_t byte);
  // length and distance within ImplodeLimits::Of(flags).
  void Match(unsigned length, unsigned distance);
  // One code of a tree by its symbol (0 literal, 1 length, 2 distance), for odd streams.
  void Code(int tree, unsigned symbol);
  BitWriter& Bits() { return bits_; }
  // The lists and the stream, its last byte padded with zero bits.
  std::string Finish();

 private:
  struct Tree {
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> codes;
  };
  static Tree Canonical(const std::vector<uint8_t>& lengths);

  uint16_t flags_;
  ImplodeLimits limits_;
  Tree trees_[3];
  std::string lists_;
  BitWriter bits_;
};

// Compresses data as one imploded member with the given flags. With zerosBeforeStart the
// matches may reach back before the first byte, where a decoder reads zeros. A treeSeed
// other than 0 draws the trees at random instead of fitting them to the data.
std::string Implode(std::string_view data, uint16_t flags, bool zerosBeforeStart = true,
                    uint32_t treeSeed = 0);

// An archive member of method 6 with those flags whose data is plain imploded.
ZipMember ImplodedMember(std::string name, std::string_view plain, uint16_t flags);

}  // namespace testsupport
