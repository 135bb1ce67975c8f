// Writes bit streams least significant bit first, as deflate and implode read them, for
// hand-made compressed inputs in tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace testsupport {

class BitWriter {
 public:
  // The low n bits of value, lowest first.
  void Bits(uint32_t value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) Bit((value >> i) & 1);
  }
  // A Huffman code of the given length, its highest bit first (RFC 1951, 3.1.1).
  void Code(uint32_t code, unsigned length) {
    for (unsigned i = length; i-- > 0;) Bit((code >> i) & 1);
  }
  // Zero bits up to the next byte boundary.
  void Align() {
    while (used_ != 0) Bit(0);
  }
  void Bytes(std::string_view bytes) {
    Align();
    out_.append(bytes);
  }
  // The stream so far, its last byte padded with zero bits.
  std::string Finish() {
    Align();
    return out_;
  }

 private:
  void Bit(uint32_t b) {
    if (used_ == 0) out_.push_back('\0');
    out_.back() = static_cast<char>(static_cast<uint8_t>(out_.back()) | (b << used_));
    used_ = (used_ + 1) % 8;
  }

  std::string out_;
  unsigned used_ = 0;
};

// Deflate data of stored blocks only (RFC 1951, 3.2.4): any bytes, with exact control of
// what decodes.
inline std::string DeflateStoredBlocks(std::string_view data) {
  std::string out;
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(65535, data.size() - at);
    out += static_cast<char>(at + n == data.size() ? 1 : 0);
    for (uint16_t v : {static_cast<uint16_t>(n), static_cast<uint16_t>(~n)}) {
      out += static_cast<char>(v & 0xFF);
      out += static_cast<char>(v >> 8);
    }
    out.append(data, at, n);
    at += n;
  } while (at < data.size());
  return out;
}

// Deflate data of blocks with the fixed codes, blockSize literals each (RFC 1951, 3.2.6): a
// member whose every block builds decoding tables of its own.
inline std::string FixedCodeLiterals(std::string_view data, size_t blockSize) {
  BitWriter w;
  size_t at = 0;
  do {
    const size_t end = std::min(data.size(), at + blockSize);
    w.Bits(end == data.size(), 1);
    w.Bits(1, 2);
    for (; at < end; ++at) {
      const auto b = static_cast<uint8_t>(data[at]);
      if (b < 144)
        w.Code(0x30 + b, 8);
      else
        w.Code(0x190 + b - 144, 9);
    }
    w.Code(0, 7);  // end of block
  } while (at < data.size());
  return w.Finish();
}

}  // namespace testsupport
