// Hostile shrunk members, extracted by ExtractMember. Byte 0 holds flags (bit 0 announces a
// data descriptor with zero sizes in the header), bytes 1-2 the declared size (little-endian,
// its low 14 bits: the size bounds the work one input can ask for), bytes 3-6 the CRC; the
// rest is the member's data. Nothing may crash, touch memory out of bounds or run away; the
// result is one the decoder can give, and a failed member leaves no file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/unzip.h"
#include "fuzz/WorkFolder.h"
#include "tests/support/ZipWriter.h"

namespace fs = std::filesystem;
using namespace archive;

namespace {

// Extracts the one member of the archive.
int Extract(const std::string& archive) {
  static const WorkFolder work("vorlek-unshrink-fuzz");
  static const std::string zip = (work.Path() / "m.zip").string();
  static const std::string out = (work.Path() / "out.bin").string();
  FILE* f = std::fopen(zip.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(archive.data(), 1, archive.size(), f);
  std::fclose(f);
  const int r = ExtractMember(zip.c_str(), out.c_str(), 0, 0, 0, 0);
  if (r != ExtractOk && fs::exists(out)) std::abort();
  fs::remove(out);
  return r;
}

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
  const int r = Extract(testsupport::ZipWriter().Add(m).Build());
  // Output past the declared size fails with 1, so a failed write never shows as 2.
  if (r != ExtractOk && r != ExtractCrcError && r != ExtractArchiveError && r != ExtractUnsupported)
    std::abort();
  if ((flags & 1) && r != ExtractUnsupported) std::abort();
  return 0;
}
