#include "tests/support/ShrinkEncoder.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "tests/support/BitWriter.h"

namespace testsupport {
namespace {

constexpr int kControl = 256;
constexpr int kFirstTableCode = 257;
constexpr int kLastTableCode = 8191;  // the highest that 13 bits send
constexpr int kTableFull = kLastTableCode + 1;
constexpr int kWiden = 1;
constexpr int kPrune = 2;

class Encoder {
 public:
  Encoder(std::string_view data, const ShrinkOptions& options, ShrinkStats& stats)
      : data_(data), options_(options), stats_(stats) {
    for (int c = kFirstTableCode; c <= kLastTableCode; ++c) prefix_[c] = -(c + 1);
  }

  std::string Run() {
    if (data_.empty()) return "";
    out_.Bits(Byte(0), width_);  // the first code: a literal that defines nothing
    ++stats_.Codes;
    stats_.LongestString = 1;
    previous_ = Byte(0);
    previousLength_ = 1;
    size_t pos = 1;
    size_t pruneIndex = 0;
    while (pos < data_.size()) {
      const bool asked =
          pruneIndex < options_.PruneAt.size() && pos >= options_.PruneAt[pruneIndex];
      const bool full = options_.PruneWhenFullAfter >= 0 && freeHead_ == kTableFull &&
                        fullFor_ >= options_.PruneWhenFullAfter;
      if (asked || full) {
        if (previous_ >= kFirstTableCode && !Prefixes()[previous_]) {
          Send(Byte(pos), 1, pos);  // the previous code must outlive the clear
          if (++pos == data_.size()) break;
        }
        Control(kPrune);
        Prune();
        ++stats_.Prunes;
        if (asked) ++pruneIndex;
        continue;
      }
      size_t length = 0;
      const int code = LongestMatch(pos, length);
      Send(code, length, pos);
      pos += length;
    }
    return out_.Finish();
  }

 private:
  int Byte(size_t at) const { return static_cast<uint8_t>(data_[at]); }

  void Control(int sub) {
    out_.Bits(kControl, width_);
    out_.Bits(static_cast<uint32_t>(sub), width_);
  }

  // The longest string at pos that a code in use stands for, or the code at the free head
  // when the previous string followed by its own first byte is longer still.
  int LongestMatch(size_t pos, size_t& length) {
    int code = Byte(pos);
    length = 1;
    while (pos + length < data_.size()) {
      auto found = strings_.find(Key(code, Byte(pos + length)));
      if (found == strings_.end()) break;
      code = found->second;
      ++length;
    }
    const size_t self = previousLength_ + 1;
    if (freeHead_ < kTableFull && self > length && pos + self <= data_.size() &&
        data_.compare(pos, previousLength_, data_, pos - previousLength_, previousLength_) == 0 &&
        data_[pos + previousLength_] == data_[pos - previousLength_]) {
      length = self;
      return freeHead_;
    }
    return code;
  }

  // Sends a code standing for the length bytes at pos, and defines what the reader defines.
  void Send(int code, size_t length, size_t pos) {
    while (code >= (1 << width_)) {
      Control(kWiden);
      ++width_;
      ++stats_.Widenings;
    }
    out_.Bits(static_cast<uint32_t>(code), width_);
    ++stats_.Codes;
    stats_.LongestString = std::max(stats_.LongestString, length);
    if (code == freeHead_) ++stats_.SelfDefining;
    if (freeHead_ == kTableFull) {
      ++stats_.CodesWhileFull;
      ++fullFor_;
    } else {
      const int added = freeHead_;
      freeHead_ = -prefix_[added];
      prefix_[added] = previous_;
      suffix_[added] = static_cast<uint8_t>(Byte(pos));
      strings_.emplace(Key(previous_, Byte(pos)), added);
      highestDefined_ = std::max(highestDefined_, added);
    }
    previous_ = code;
    previousLength_ = length;
  }

  // Which codes are the prefix of a code in use. Codes above the highest one defined so far
  // have never been in use.
  std::vector<bool> Prefixes() const {
    std::vector<bool> isPrefix(kTableFull, false);
    for (int c = kFirstTableCode; c <= highestDefined_; ++c)
      if (prefix_[c] >= kFirstTableCode) isPrefix[prefix_[c]] = true;
    return isPrefix;
  }

  // Frees every code in use that no code has as its prefix, wherever it stands, and lists
  // all free codes anew in increasing order.
  void Prune() {
    const std::vector<bool> isPrefix = Prefixes();
    int next = highestDefined_ + 1;
    for (int c = highestDefined_; c >= kFirstTableCode; --c) {
      const bool inUse = prefix_[c] >= 0;
      if (inUse && isPrefix[c]) continue;
      if (inUse) {
        auto found = strings_.find(Key(prefix_[c], suffix_[c]));
        if (found != strings_.end() && found->second == c) strings_.erase(found);
      }
      prefix_[c] = -next;
      next = c;
    }
    freeHead_ = next;
    fullFor_ = 0;
  }

  static uint32_t Key(int prefix, int byte) {
    return static_cast<uint32_t>(prefix) << 8 | static_cast<uint32_t>(byte);
  }

  std::string_view data_;
  const ShrinkOptions& options_;
  ShrinkStats& stats_;
  BitWriter out_;
  int width_ = 9;
  int prefix_[kTableFull] = {};  // in use: the prefix code; free: minus the next free code
  uint8_t suffix_[kTableFull] = {};
  std::unordered_map<uint32_t, int> strings_;  // (prefix, byte) -> a code in use for it
  int freeHead_ = kFirstTableCode;
  int highestDefined_ = kControl;
  int previous_ = 0;
  size_t previousLength_ = 0;
  long fullFor_ = 0;
};

}  // namespace

std::string ShrinkBytes(std::string_view data, const ShrinkOptions& options, ShrinkStats* stats) {
  ShrinkStats local;
  return Encoder(data, options, stats ? *stats : local).Run();
}

}  // namespace testsupport
