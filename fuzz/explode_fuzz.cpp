// Hostile implode streams: the input is one imploded member's data behind 9 bytes that say
// how its local header reads: an options byte (bit 0 the 8K dictionary, bit 1 a literal
// tree, bit 2 a data descriptor with zero sizes in the header, bit 3 a compressed size
// 200000 larger than the data, so that the wider distance lookup is taken), then the
// uncompressed size and the CRC, little-endian. The member, in an archive of its own, is
// extracted by ExtractMember: nothing may crash or touch memory out of bounds, and a failed
// member leaves no file.
#include <cstdint>
#include <string>

#include "fuzz/OneMember.h"
#include "tests/support/ZipWriter.h"

namespace {

uint32_t Get32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const WorkFolder work("vorlek-explode-fuzz");
  if (size < 9) return 0;
  const uint8_t options = data[0];
  testsupport::ZipMember m = testsupport::ZipMember::Raw(
      "m", 6, std::string(reinterpret_cast<const char*>(data) + 9, size - 9), "");
  m.Flags = (options & 1 ? 2 : 0) | (options & 2 ? 4 : 0);
  m.UncompressedSize = Get32(data + 1);
  m.Crc = Get32(data + 5);
  if (options & 4) {
    m.DataDescriptor = testsupport::Descriptor::WithSignature;
    m.ZeroLocalSizes = true;
  }
  if (options & 8) m.CompressedSize += 200000;
  ExtractOneMember(work, testsupport::ZipWriter().Add(m).Build());
  return 0;
}
