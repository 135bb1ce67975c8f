/*
 * Produces reduced-method data in two passes. FindMatches feeds ReduceTokens one literal or match
 * at a time. ReduceTokens appends the escaped symbol bytes and replays each match into plain_, so
 * the output the symbols stand for can be checked. ChooseFollowerSets counts which byte follows
 * which among those symbols. CodeWithFollowers writes the 256 sets, then each symbol through its
 * predecessor's set, into one BitWriter.
 */
#include "tests/support/ReduceWriter.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <vector>

namespace testsupport {
namespace {

constexpr uint8_t kEscape = 144;

}  // namespace

ReduceTokens::ReduceTokens(int factor) : factor_(factor) {
  if (factor < 1 || factor > 4) throw std::invalid_argument("reduce factor 1 to 4");
}

// The low 8 − factor bits of the match byte: a mask of 127 at factor 1, 15 at factor 4.
unsigned ReduceTokens::LengthMask() const { return 255u >> factor_; }

// For example, factor 4 gives 3 + 15 + 255 = 273.
unsigned ReduceTokens::MaxLength() const { return 3 + LengthMask() + 255; }

// 512 at factor 1 up to 4096 at factor 4, the factor's high bits sitting above the low distance
// byte.
unsigned ReduceTokens::MaxDistance() const { return 256u << factor_; }

void ReduceTokens::Literal(uint8_t b) {
  symbols_.push_back(static_cast<char>(b));
  if (b == kEscape) symbols_.push_back('\0');
  plain_.push_back(static_cast<char>(b));
}

void ReduceTokens::Literals(std::string_view bytes) {
  for (char c : bytes) Literal(static_cast<uint8_t>(c));
}

void ReduceTokens::Match(unsigned length, unsigned distance) {
  if (length < 3 || length > MaxLength() || distance < 1 || distance > MaxDistance() ||
      !Encodable(length, distance))
    throw std::invalid_argument("match out of range");
  // The match byte: the length part in the low bits, the distance's high part above them.
  const unsigned shift = 8 - factor_;
  // At factor 2 (mask 63, shift 6), length 100 at distance 700: the length part caps at 63 and 699
  // >> 8 is 2, giving 63 | 2 << 6 = 191. The capped part adds the byte 97 − 63 = 34, then 699 &
  // 0xFF = 187.
  const unsigned lengthPart = std::min(length - 3, LengthMask());
  symbols_.push_back(static_cast<char>(kEscape));
  symbols_.push_back(static_cast<char>(lengthPart | ((distance - 1) >> 8) << shift));
  if (lengthPart == LengthMask()) symbols_.push_back(static_cast<char>(length - 3 - lengthPart));
  symbols_.push_back(static_cast<char>((distance - 1) & 0xFF));
  // Copying byte by byte lets a match overlap its own output when distance is below length.
  for (unsigned i = 0; i < length; ++i) {
    const size_t at = plain_.size();
    plain_.push_back(at >= distance ? plain_[at - distance] : '\0');
  }
}

ReduceTokens FindMatches(std::string_view plain, int factor) {
  ReduceTokens tokens(factor);
  constexpr unsigned kHashBits = 15, kChainSize = 1 << 16, kDepth = 48;
  // The 64K chain ring far exceeds the 4096 largest distance, so links within reach are never
  // overwritten.
  std::vector<int64_t> head(size_t{1} << kHashBits, -1), previous(kChainSize, -1);
  const size_t n = plain.size();
  auto hash = [&](size_t at) {
    const uint32_t v = static_cast<uint8_t>(plain[at]) | static_cast<uint8_t>(plain[at + 1]) << 8 |
                       static_cast<uint8_t>(plain[at + 2]) << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  auto insert = [&](size_t at) {
    if (at + 3 > n) return;
    const uint32_t h = hash(at);
    previous[at % kChainSize] = head[h];
    head[h] = static_cast<int64_t>(at);
  };
  size_t at = 0;
  while (at < n) {
    unsigned bestLength = 0, bestDistance = 0;
    if (at + 3 <= n) {
      const unsigned most = static_cast<unsigned>(std::min<size_t>(tokens.MaxLength(), n - at));
      int64_t candidate = head[hash(at)];
      for (unsigned depth = 0; candidate >= 0 && depth < kDepth; ++depth) {
        const size_t distance = at - static_cast<size_t>(candidate);
        // Chains run newest to oldest, so the first candidate too far back ends the search.
        if (distance > tokens.MaxDistance()) break;
        unsigned length = 0;
        while (length < most && plain[candidate + length] == plain[at + length]) ++length;
        // A three-byte match within 256 bytes cannot be coded; it is passed over and the chain
        // walked on.
        if (length > bestLength &&
            ReduceTokens::Encodable(length, static_cast<unsigned>(distance))) {
          bestLength = length;
          bestDistance = static_cast<unsigned>(distance);
          if (length == most) break;
        }
        candidate = previous[static_cast<size_t>(candidate) % kChainSize];
      }
    }
    if (bestLength >= 3) {
      tokens.Match(bestLength, bestDistance);
      for (unsigned i = 0; i < bestLength; ++i) insert(at + i);
      at += bestLength;
    } else {
      tokens.Literal(static_cast<uint8_t>(plain[at]));
      insert(at);
      ++at;
    }
  }
  return tokens;
}

// For example, 5 followers need 3 bits and 63 need 6, while a single follower still takes 1.
unsigned IndexBits(size_t n) { return std::max(1, static_cast<int>(std::bit_width(n - 1))); }

FollowerSets ChooseFollowerSets(std::string_view symbols, FollowerChoice choice) {
  FollowerSets sets;
  if (choice == FollowerChoice::Empty) return sets;
  std::vector<std::array<uint64_t, 256>> counts(256);
  for (auto& row : counts) row.fill(0);
  // Counting starts with 0 as the byte before the first symbol, the same default
  // WriteFollowerCoded uses.
  uint8_t last = 0;
  for (char c : symbols) {
    ++counts[last][static_cast<uint8_t>(c)];
    last = static_cast<uint8_t>(c);
  }
  for (int c = 0; c < 256; ++c) {
    std::vector<int> order(256);
    for (int b = 0; b < 256; ++b) order[b] = b;
    // The sort is stable, so equal counts keep ascending byte order, and Full sets fall back to
    // the lowest values.
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return counts[c][x] > counts[c][y]; });
    size_t size = 63;
    if (choice == FollowerChoice::Best) {
      uint64_t total = 0;
      for (uint64_t k : counts[c]) total += k;
      // Size k costs 8 bits per follower, 1 + IndexBits(k) per byte hit and 9 per byte missed; the
      // fixed 6-bit size is left out. With 100 bytes all of one value, k = 1 costs 208 against
      // 800, so the set is that byte. A byte with no successor keeps an empty set.
      uint64_t best = total * 8, inSet = 0;  // an empty set: 8 bits a byte
      size = 0;
      for (size_t k = 1; k <= 63; ++k) {
        inSet += counts[c][order[k - 1]];
        const uint64_t cost = 8 * k + inSet * (1 + IndexBits(k)) + (total - inSet) * 9;
        if (cost < best) {
          best = cost;
          size = k;
        }
      }
    }
    for (size_t k = 0; k < size; ++k) sets[c].push_back(static_cast<char>(order[k]));
  }
  return sets;
}

void WriteFollowerSets(BitWriter& w, const FollowerSets& sets) {
  for (int c = 255; c >= 0; --c) {
    if (sets[c].size() > 63) throw std::invalid_argument("a follower set holds at most 63 bytes");
    w.Bits(static_cast<uint32_t>(sets[c].size()), 6);
    for (char f : sets[c]) w.Bits(static_cast<uint8_t>(f), 8);
  }
}

void WriteFollowerCoded(BitWriter& w, const FollowerSets& sets, std::string_view symbols,
                        uint8_t last) {
  for (char c : symbols) {
    const uint8_t b = static_cast<uint8_t>(c);
    const std::string& set = sets[last];
    const size_t i = set.find(c);
    // An empty set means no flag bit at all; otherwise flag 1 with 8 plain bits, or flag 0 with an
    // index.
    if (set.empty()) {
      w.Bits(b, 8);
    } else if (i == std::string::npos) {
      w.Bits(1, 1);
      w.Bits(b, 8);
    } else {
      w.Bits(0, 1);
      w.Bits(static_cast<uint32_t>(i), IndexBits(set.size()));
    }
    last = b;
  }
}

std::string CodeWithFollowers(std::string_view symbols, const FollowerSets& sets) {
  BitWriter w;
  WriteFollowerSets(w, sets);
  WriteFollowerCoded(w, sets, symbols);
  return w.Finish();
}

std::string Reduce(std::string_view plain, int factor, FollowerChoice choice) {
  const ReduceTokens tokens = FindMatches(plain, factor);
  // The sets are fitted to the escaped symbols, not to plain, since the symbols are what gets
  // coded.
  return CodeWithFollowers(tokens.Symbols(), ChooseFollowerSets(tokens.Symbols(), choice));
}

}  // namespace testsupport
