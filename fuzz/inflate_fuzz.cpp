// Hostile deflate streams: the input is one deflated member in the layout of OneMember.h
// (flag bit 3, both declared sizes and the CRC, then the member's data), extracted by
// ExtractMember. Nothing may crash or touch memory out of bounds, a failed member leaves no
// file, and the output stays within the bound: a length code and a distance code take at
// least one bit each and copy at most 258 bytes, so no input byte stands for more than
// 258 * 8 / 2 = 1032 bytes of output; literals and stored blocks stand for fewer.
#include <cstdint>

#include "fuzz/OneMember.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const WorkFolder work("vorlek-inflate-fuzz");
  if (size < kMemberInputHead) return 0;
  ExtractOneMember(work, MemberOfInput(8, data, size), 1032);
  return 0;
}
