// Hostile reduced streams: the input is one reduced member in the layout of OneMember.h
// (flag bit 3, both declared sizes and the CRC, then the member's data), extracted by
// ExtractMember; bits 4 and 5 of byte 0 are the factor less 1 (methods 2 to 5). Nothing may
// crash or touch memory out of bounds, the result is one the decoder can give, a failed
// member leaves no file, and the output stays within the bound: every byte the follower
// sets code takes at least 2 bits (a flag and a one-bit index), and the longest match,
// 385 bytes, is 4 of them (escape, length, extension, distance), so no input byte stands
// for more than 385 * 8 / 8 = 385 bytes of output.
#include <cstdint>
#include <cstdlib>

#include "fuzz/OneMember.h"

using namespace archive;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const WorkFolder work("vorlek-unreduce-fuzz");
  if (size < kMemberInputHead) return 0;
  const uint16_t method = static_cast<uint16_t>(2 + (data[0] >> 4 & 3));
  const testsupport::ZipMember m = MemberOfInput(method, data, size);
  const int r = ExtractOneMember(work, m, 385);
  if (DeclaresSizesPast31Bits(m)) return 0;  // refused before decoding, as checked there
  // The decoder judges nothing: only the CRC and the declared size can fail a member.
  if (r != ExtractOk && r != ExtractCrcError) std::abort();
  return 0;
}
