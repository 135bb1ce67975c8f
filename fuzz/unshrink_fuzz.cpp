// Hostile shrunk members, extracted by ExtractMember. Byte 0 holds flags (bit 0 announces a
// data descriptor with zero sizes in the header), bytes 1-2 the declared size (little-endian,
// its low 14 bits: the size bounds the work one input can ask for), bytes 3-6 the CRC; the
// rest is the member's data. Nothing may crash, touch memory out of bounds or run away; the
// result is one the decoder can give, and a failed member leaves no file.
#include <cstdint>
#include <cstdlib>

#include "fuzz/OneMember.h"
#include "tests/support/ZipWriter.h"

using namespace archive;

namespace {

uint32_t Le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n; i-- > 0;) v = v << 8 | p[i];
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  const uint8_t flags = data[0];
  testsupport::ZipMember m;
  m.Name = "m";
  m.Method = 1;
  m.UncompressedSize = Le(data + 1, 2) & 0x3FFF;
  m.Crc = Le(data + 3, 4);
  m.Data.assign(reinterpret_cast<const char*>(data) + 7, size - 7);
  m.CompressedSize = static_cast<uint32_t>(m.Data.size());
  if (flags & 1) {
    m.DataDescriptor = testsupport::Descriptor::WithSignature;
    m.ZeroLocalSizes = true;
  }
  static const WorkFolder work("vorlek-unshrink-fuzz");
  const int r = ExtractOneMember(work, testsupport::ZipWriter().Add(m).Build());
  // Output past the declared size fails with 1, so a failed write never shows as 2.
  if (r != ExtractOk && r != ExtractCrcError && r != ExtractArchiveError && r != ExtractUnsupported)
    std::abort();
  if ((flags & 1) && r != ExtractUnsupported) std::abort();
  return 0;
}
