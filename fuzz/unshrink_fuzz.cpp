// Hostile shrunk members in the layout of OneMember.h (flag bit 3, both declared sizes and
// the CRC, then the member's data), extracted by ExtractMember. Nothing may crash or touch
// memory out of bounds, the result is one the decoder can give, a failed member leaves no
// file, and the output stays within the bound: every code takes at least 9 bits and stands
// for at most 8193 bytes (the string's root and the 8192 bytes of the string stack), so no
// input byte stands for more than 8193 * 8 / 9 < 8192 bytes of output.
#include <cstdint>
#include <cstdlib>

#include "fuzz/OneMember.h"

using namespace archive;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const WorkFolder work("vorlek-unshrink-fuzz");
  if (size < kMemberInputHead) return 0;
  const testsupport::ZipMember m = MemberOfInput(1, data, size);
  const int r = ExtractOneMember(work, m, 8192);
  // Output past the declared size fails with 1, so a failed write never shows as 2; input
  // that ends before the member does fails with 3.
  if (r != ExtractOk && r != ExtractCrcError && r != ExtractReadError && r != ExtractArchiveError &&
      r != ExtractUnsupported)
    std::abort();
  // Sizes left to a data descriptor give the decoder no end to decode to.
  const bool unknownSizes = (m.Flags & 0x08) && m.CompressedSize == 0;
  if (unknownSizes && r != ExtractUnsupported) std::abort();
  return 0;
}
