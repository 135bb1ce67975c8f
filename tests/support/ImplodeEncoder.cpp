/*
 * Compresses data into the implode format, and can also write any implode stream symbol by symbol.
 * Implode runs Parse to get greedy literal and match tokens, then counts each literal, length code
 * and distance high part. It turns those counts, or a seed, into code lengths and hands them to an
 * ImplodeWriter. The writer keeps the length lists and canonical codes and emits each token into
 * its BitWriter. Finish puts the lists ahead of the bit stream, so all three trees are fixed
 * before the first token is written.
 */
#include "tests/support/ImplodeEncoder.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <random>
#include <stdexcept>
#include <utility>

namespace testsupport {
namespace {

constexpr unsigned kLongestCode = 16;
constexpr unsigned kLengthCodes = 64;
constexpr unsigned kEscapeLengthCode = 63;  // followed by 8 more bits of length

// Depths of the leaves of a Huffman tree over the counts (all at least 1).
std::vector<unsigned> HuffmanDepths(const std::vector<uint64_t>& counts) {
  // Each merge of the two lightest nodes makes a new node numbered n, n+1 and so on, so a parent
  // always outnumbers its children and the root is 2n−2. Walking down from the root can then take
  // each depth from the parent's. For counts {1,1,2}, nodes 0 and 1 merge into 3, then 2 and 3
  // merge into 4, giving depths {2,2,1}. A lone symbol gets depth 1, since a code needs at least
  // one bit.
  const size_t n = counts.size();
  if (n == 1) return {1};
  std::vector<size_t> parent(2 * n - 1, 0);
  using Node = std::pair<uint64_t, size_t>;  // weight, node; ties go to the lower node
  std::priority_queue<Node, std::vector<Node>, std::greater<Node>> open;
  for (size_t i = 0; i < n; ++i) open.push({counts[i], i});
  for (size_t next = n; open.size() > 1; ++next) {
    const Node a = open.top();
    open.pop();
    const Node b = open.top();
    open.pop();
    parent[a.second] = parent[b.second] = next;
    open.push({a.first + b.first, next});
  }
  const size_t root = 2 * n - 2;
  std::vector<unsigned> depth(2 * n - 1, 0);
  for (size_t i = root; i-- > 0;) depth[i] = depth[parent[i]] + 1;
  depth.resize(n);
  return depth;
}

// Masked to 15 bits, to index the 32768 chain heads.
unsigned Hash3(const uint8_t* p) { return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & 0x7FFF; }

// A literal (length 0) or a match.
struct Token {
  // 0 marks a literal; otherwise this is the match length in bytes.
  uint16_t length;
  uint16_t distance;
  uint8_t literal;
};

// Greedy matching over hash chains of three-byte prefixes, plus the latest pair of bytes for
// the two-byte matches of the variants without a literal tree.
std::vector<Token> Parse(std::string_view data, const ImplodeLimits& limits,
                         bool zerosBeforeStart) {
  // With zerosBeforeStart the text begins with MaxDistance zero bytes, which go into the chains
  // but are never tokenized, so the first real bytes can match back into the zeros a decoder
  // supplies.
  const size_t prefix = zerosBeforeStart ? limits.MaxDistance : 0;
  std::string text(prefix, '\0');
  text.append(data);
  const auto* buf = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  // The 16K ring is twice the largest 8K window, so every candidate within MaxDistance still has
  // its own link; at most 48 links are followed.
  constexpr size_t kRing = 1 << 14;
  constexpr int kChainSteps = 48;
  std::vector<int64_t> head(1 << 15, -1), prev(kRing, -1), lastPair(1 << 16, -1);
  auto insert = [&](size_t p) {
    if (p + 2 < size) {
      const unsigned h = Hash3(buf + p);
      prev[p % kRing] = head[h];
      head[h] = static_cast<int64_t>(p);
    }
    // Only the latest position of each byte pair is kept, indexed by both bytes.
    if (p + 1 < size) lastPair[buf[p] | buf[p + 1] << 8] = static_cast<int64_t>(p);
  };
  for (size_t p = 0; p < prefix; ++p) insert(p);

  std::vector<Token> tokens;
  size_t i = prefix;
  while (i < size) {
    const size_t longest = std::min<size_t>(limits.MaxLength, size - i);
    size_t best = 0, bestDistance = 0;
    if (longest >= 3) {
      int64_t candidate = head[Hash3(buf + i)];
      for (int step = 0;
           candidate >= 0 && i - candidate <= limits.MaxDistance && step < kChainSteps; ++step) {
        const uint8_t* a = buf + candidate;
        size_t n = 0;
        while (n < longest && a[n] == buf[i + n]) ++n;
        // Chains run newest first and only a longer match replaces best, so ties keep the nearer
        // distance.
        if (n > best) {
          best = n;
          bestDistance = i - static_cast<size_t>(candidate);
          if (n == longest) break;
        }
        candidate = prev[candidate % kRing];
      }
    }
    // A pair pays off only with few low distance bits to spend on it.
    if (best < 3 && limits.MinLength == 2 && longest >= 2) {
      const int64_t candidate = lastPair[buf[i] | buf[i + 1] << 8];
      // Limited to distances under 128, so the high part of distance − 1 (shifted right by 6 or 7)
      // stays 0 or 1.
      if (candidate >= 0 && i - candidate < 128) {
        best = 2;
        bestDistance = i - static_cast<size_t>(candidate);
      }
    }
    if (best >= limits.MinLength) {
      tokens.push_back({static_cast<uint16_t>(best), static_cast<uint16_t>(bestDistance), 0});
      // Every byte a match covers goes into the chains, so later matches can start inside it.
      for (size_t k = 0; k < best; ++k) insert(i + k);
      i += best;
    } else {
      tokens.push_back({0, 0, buf[i]});
      insert(i);
      ++i;
    }
  }
  return tokens;
}

}  // namespace

ImplodeLimits ImplodeLimits::Of(uint16_t flags) {
  const bool literalTree = flags & ImplodeFlagLiteralTree;
  const bool large = flags & ImplodeFlag8K;
  const unsigned minLength = literalTree ? 3 : 2;
  // MaxLength is MinLength plus 63 direct codes plus 255 from the escape's extra byte: 321 with a
  // literal tree, 320 without. With 7 low bits for 8K and 6 for 4K, the high part of distance − 1
  // is at most 63 and fits the 64 distance codes.
  return {minLength, minLength + kEscapeLengthCode + 255, large ? 8192u : 4096u, large ? 7u : 6u};
}

std::string ImplodeLengthList(const std::vector<uint8_t>& lengths) {
  std::string entries;
  // For lengths {4,4,4,7}, the run of three 4s gives 0x23 and the 7 gives 0x06, so the list is
  // 0x01 0x23 0x06. The count byte limits a list to 256 runs.
  for (size_t i = 0; i < lengths.size();) {
    size_t run = 1;
    while (run < 16 && i + run < lengths.size() && lengths[i + run] == lengths[i]) ++run;
    if (lengths[i] < 1 || lengths[i] > kLongestCode) throw std::invalid_argument("code length");
    entries += static_cast<char>((run - 1) << 4 | (lengths[i] - 1));
    i += run;
  }
  if (entries.empty() || entries.size() > 256) throw std::invalid_argument("list length");
  return static_cast<char>(entries.size() - 1) + entries;
}

std::vector<uint8_t> ImplodeCodeLengths(const std::vector<uint64_t>& counts) {
  std::vector<uint64_t> weights(counts);
  // Zero counts become 1 so every symbol gets a code. While the deepest leaf is past 16, every
  // weight is halved, rounding up so it never reaches 0, and the tree is rebuilt. A Huffman tree
  // is full, so the code is complete.
  for (auto& w : weights) w = std::max<uint64_t>(w, 1);
  for (;;) {
    const std::vector<unsigned> depth = HuffmanDepths(weights);
    if (*std::max_element(depth.begin(), depth.end()) <= kLongestCode)
      return std::vector<uint8_t>(depth.begin(), depth.end());
    for (auto& w : weights) w = (w + 1) / 2;  // flatter counts, shallower tree
  }
}

std::vector<uint8_t> RandomImplodeCodeLengths(unsigned symbols, uint32_t seed) {
  std::mt19937 rng(seed);
  // Each split deepens one leaf by 1 and adds its sibling at that depth, so the lengths stay a
  // complete code; leaves at 16 are skipped. The shuffle then gives the lengths to symbols at
  // random.
  std::vector<uint8_t> leaves{0};  // split a random leaf until there are enough
  while (leaves.size() < symbols) {
    const size_t i = rng() % leaves.size();
    if (leaves[i] >= kLongestCode) continue;
    ++leaves[i];
    leaves.push_back(leaves[i]);
  }
  std::shuffle(leaves.begin(), leaves.end(), rng);
  return leaves;
}

ImplodeWriter::Tree ImplodeWriter::Canonical(const std::vector<uint8_t>& lengths) {
  Tree t{lengths, std::vector<uint32_t>(lengths.size())};
  // next[k] is the first code of length k: the previous first code plus the count at length k−1,
  // shifted left. For lengths {2,2,1}, next[1] is 0 and next[2] is 2, so symbol 2 gets 0 and
  // symbols 0 and 1 get 10 and 11. Lengths of 0 or above 16 keep code 0.
  uint32_t next[kLongestCode + 2] = {};
  unsigned count[kLongestCode + 1] = {};
  for (auto l : lengths)
    if (l >= 1 && l <= kLongestCode) ++count[l];
  for (unsigned k = 1, code = 0; k <= kLongestCode; ++k)
    next[k] = code = (code + count[k - 1]) << 1;
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s] >= 1 && lengths[s] <= kLongestCode) t.codes[s] = next[lengths[s]]++;
  return t;
}

ImplodeWriter::ImplodeWriter(uint16_t flags, const std::vector<uint8_t>& literalLengths,
                             const std::vector<uint8_t>& lengthLengths,
                             const std::vector<uint8_t>& distanceLengths)
    : flags_(flags), limits_(ImplodeLimits::Of(flags)) {
  // Lists go out literal, length, distance; without a literal tree trees_[0] stays empty, so
  // Code(0, …) throws.
  if (flags & ImplodeFlagLiteralTree) {
    trees_[0] = Canonical(literalLengths);
    lists_ += ImplodeLengthList(literalLengths);
  }
  trees_[1] = Canonical(lengthLengths);
  lists_ += ImplodeLengthList(lengthLengths);
  trees_[2] = Canonical(distanceLengths);
  lists_ += ImplodeLengthList(distanceLengths);
}

void ImplodeWriter::Code(int tree, unsigned symbol) {
  const Tree& t = trees_[tree];
  if (symbol >= t.lengths.size() || t.lengths[symbol] == 0)
    throw std::invalid_argument("symbol without a code");
  const unsigned length = t.lengths[symbol];
  // The code's bits are complemented within its length: a length-2 code of 10 goes out as 01,
  // highest bit first.
  bits_.Code(~t.codes[symbol] & ((1u << length) - 1), length);
}

void ImplodeWriter::Literal(uint8_t byte) {
  bits_.Bits(1, 1);
  if (flags_ & ImplodeFlagLiteralTree)
    Code(0, byte);
  else
    bits_.Bits(byte, 8);
}

void ImplodeWriter::Match(unsigned length, unsigned distance) {
  if (length < limits_.MinLength || length > limits_.MaxLength || distance < 1 ||
      distance > limits_.MaxDistance)
    throw std::invalid_argument("match out of range");
  bits_.Bits(0, 1);
  // For example, 4K without a literal tree, length 100 at distance 300: d = 299 gives 43 in 6
  // plain bits and high part 4 through the distance tree; l = 98 needs escape code 63, then 35 in
  // 8 bits.
  const unsigned d = distance - 1;
  bits_.Bits(d & ((1u << limits_.LowDistanceBits) - 1), limits_.LowDistanceBits);
  Code(2, d >> limits_.LowDistanceBits);
  const unsigned l = length - limits_.MinLength;
  if (l < kEscapeLengthCode) {
    Code(1, l);
  } else {
    Code(1, kEscapeLengthCode);
    bits_.Bits(l - kEscapeLengthCode, 8);
  }
}

// bits_ is a separate writer, so the stream starts on a fresh byte after the lists.
std::string ImplodeWriter::Finish() { return lists_ + bits_.Finish(); }

std::string Implode(std::string_view data, uint16_t flags, bool zerosBeforeStart,
                    uint32_t treeSeed) {
  const ImplodeLimits limits = ImplodeLimits::Of(flags);
  const std::vector<Token> tokens = Parse(data, limits, zerosBeforeStart);
  std::vector<uint64_t> literals(256), lengths(kLengthCodes), distances(kLengthCodes);
  for (const Token& t : tokens) {
    if (t.length == 0) {
      ++literals[t.literal];
      continue;
    }
    ++distances[(t.distance - 1u) >> limits.LowDistanceBits];
    ++lengths[std::min(t.length - limits.MinLength, kEscapeLengthCode)];
  }
  // A seed draws three different trees from seed, seed+1 and seed+2. Otherwise each of the 256, 64
  // and 64 symbols gets a code fitted to the counts, used or not.
  ImplodeWriter w = treeSeed
                        ? ImplodeWriter(flags, RandomImplodeCodeLengths(256, treeSeed),
                                        RandomImplodeCodeLengths(64, treeSeed + 1),
                                        RandomImplodeCodeLengths(64, treeSeed + 2))
                        : ImplodeWriter(flags, ImplodeCodeLengths(literals),
                                        ImplodeCodeLengths(lengths), ImplodeCodeLengths(distances));
  for (const Token& t : tokens) {
    if (t.length == 0)
      w.Literal(t.literal);
    else
      w.Match(t.length, t.distance);
  }
  return w.Finish();
}

ZipMember ImplodedMember(std::string name, std::string_view plain, uint16_t flags) {
  // The flags go on the member as well, since they tell a reader the dictionary size and tree
  // count.
  ZipMember m = ZipMember::Raw(std::move(name), 6, Implode(plain, flags), plain);
  m.Flags = flags;
  return m;
}

}  // namespace testsupport
