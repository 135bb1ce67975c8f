// Hostile reduced streams: the input is one reduced member, extracted by ExtractMember.
// Its first byte chooses the factor (bits 0 and 1), whether a data descriptor follows (bit
// 2) and whether the local header then leaves the sizes 0 (bit 3; decoding runs on through
// what follows the data, so such data is cut to 4096 bytes); the next three give the
// declared size (at most 64 KiB, four windows), the next four the CRC-32; the rest is the
// member's data. Nothing may crash or touch memory out of bounds, the result is 0 or 1,
// and a failed member leaves no file. The seeds in corpus/unreduce_fuzz are members
// written by the tests' encoder (reduce_tool seeds).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/OneMember.h"
#include "tests/support/ZipWriter.h"

using namespace archive;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const WorkFolder work("vorlek-unreduce-fuzz");
  constexpr size_t kHeader = 8;
  if (size < kHeader) return 0;

  testsupport::ZipMember m;
  m.Name = "m";
  m.Method = static_cast<uint16_t>(2 + (data[0] & 3));
  m.UncompressedSize = (data[1] | data[2] << 8 | data[3] << 16) & 0xFFFF;
  m.Crc = data[4] | data[5] << 8 | data[6] << 16 | static_cast<uint32_t>(data[7]) << 24;
  const bool descriptor = data[0] & 4, zeroSizes = descriptor && (data[0] & 8);
  m.Data.assign(reinterpret_cast<const char*>(data) + kHeader,
                std::min<size_t>(size - kHeader, zeroSizes ? 4096 : SIZE_MAX));
  m.CompressedSize = static_cast<uint32_t>(m.Data.size());
  if (descriptor) m.DataDescriptor = testsupport::Descriptor::WithSignature;
  m.ZeroLocalSizes = zeroSizes;
  // The decoder judges nothing: only the CRC and the declared size can fail a member.
  const int r = ExtractOneMember(work, testsupport::ZipWriter().Add(m).Build());
  if (r != ExtractOk && r != ExtractCrcError) std::abort();
  return 0;
}
