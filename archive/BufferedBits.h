// The fast way through the shared bit reader, for the decoders of the Huffman-coded methods.
//
// Input refills pump messages and may raise the abort or exhaustion flags, so a decoder
// must take its bits through NeedBits where a refill can happen. While BufferedInputMargin
// unread bytes stand in InputBuffer, none can happen before the next symbol is complete: the
// decoder may then read from a 64-bit copy of the bit buffer, topped up straight from
// InputBuffer, and hand back the whole bytes it read ahead when it stops, which leaves the
// shared reader where reading bit by bit would have left it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "archive/unzip_state.h"

namespace archive {

// Enough for a symbol of up to 48 bits and the 8-byte loads that read it.
inline constexpr int BufferedInputMargin = 16;

inline bool BufferedInputRoom() {
  return State.InputLast + 1 - State.InputPos >= BufferedInputMargin;
}

class BufferedBits {
 public:
  BufferedBits()
      : base_(State.InputBuffer),
        start_(base_ + State.InputPos),
        at_(start_),
        end_(base_ + State.InputLast + 1),
        bits_(State.BitBuffer),
        count_(State.BitCount) {}

  bool Room() const { return end_ - at_ >= BufferedInputMargin; }  // as BufferedInputRoom()

  // At least 56 valid bits afterwards; the bits above count_ are the next input bits too.
  void Refill() {
    bits_ |= Load64(at_) << count_;
    at_ += (63 - count_) >> 3;
    count_ |= 56;
  }
  uint64_t Bits() const { return bits_; }
  uint64_t Peek(unsigned n) const { return bits_ & BitMasks[n]; }  // n at most 16
  uint64_t Masked(uint64_t mask) const { return bits_ & mask; }
  uint64_t Shifted(unsigned n) const { return bits_ >> n; }
  void Drop(unsigned n) {
    bits_ >>= n;
    count_ -= n;
  }
  unsigned Count() const { return count_; }

  // Puts back the whole bytes read ahead of what the shared reader holds.
  void Store() {
    const size_t back = std::min<size_t>(count_ >> 3, static_cast<size_t>(at_ - start_));
    at_ -= back;
    count_ -= static_cast<unsigned>(back * 8);
    State.InputPos = static_cast<int16_t>(at_ - base_);
    State.BitBuffer = static_cast<uint32_t>(bits_ & ((uint64_t{1} << count_) - 1));
    State.BitCount = static_cast<uint8_t>(count_);
  }

 private:
  static uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = ByteSwap(v);
    return v;
  }
  static uint64_t ByteSwap(uint64_t v) {
    uint64_t r = 0;
    for (int i = 0; i < 8; ++i, v >>= 8) r = (r << 8) | (v & 0xFF);
    return r;
  }

  const uint8_t* base_;
  const uint8_t* start_;
  const uint8_t* at_;
  const uint8_t* end_;
  uint64_t bits_;
  unsigned count_;
};

}  // namespace archive
