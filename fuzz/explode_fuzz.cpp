// Hostile implode streams: the input is one imploded member in the layout of OneMember.h
// (byte 0's bits 1 and 2 choose the 8K dictionary and the literal tree, bit 3 a data
// descriptor; both declared sizes and the CRC; the member's data), extracted by
// ExtractMember. A declared compressed size above 200000 takes the wider distance lookup.
// Nothing may crash or touch memory out of bounds, a failed member leaves no file, and the
// output stays within the bound: the longest match, 321 bytes, takes a flag bit, 6 or 7 low
// distance bits, a distance and a length code of at least one bit each and 8 extra bits,
// 17 bits at the least; a shorter match copies at most 66 bytes in 9 bits. No input byte
// stands for more than 321 * 8 / 17 < 152 bytes of output.
#include <cstdint>

#include "fuzz/OneMember.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const WorkFolder work("vorlek-explode-fuzz");
  if (size < kMemberInputHead) return 0;
  ExtractOneMember(work, MemberOfInput(6, data, size), 152);
  return 0;
}
