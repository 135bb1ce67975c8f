// One member in an archive of its own, extracted member-wise into a fuzzing process's
// scratch folder, as every decoder's target does it. Their inputs share one layout:
//
//   byte 0      bits 1 to 3 are the member's general-purpose flag bits 1 to 3: bit 3 says a
//               data descriptor (with its signature) follows the data, bits 1 and 2 choose
//               the implode dictionary and literal tree; bit 0 set leaves the descriptor
//               out all the same; bits 4 to 7 are the target's own
//   bytes 1-4   the compressed size the local header declares (little-endian, as all here)
//   bytes 5-8   the uncompressed size it declares
//   bytes 9-12  the CRC-32 of the local header and of the descriptor
//   the rest    the member's data
//
// The sizes are taken whole; with flag bit 3 a compressed size of 0 leaves them unknown to
// the reader, and a size of 2^31 or more has the member refused as unsupported before any
// decoder sees it (ExtractOneMember aborts otherwise). The archive is the local header, the
// data and, with flag bit 3 and bit 0 clear, the descriptor (sizes and CRC as declared), and
// ends there (extraction by offset reads no directory): declared sizes beyond the data make
// the decoder meet the archive's end, where it must stop.
//
// Output is watched while it is written: once a member has written more than its method's
// bound allows for the archive's bytes from its data on, the process aborts, so runaway
// output is a finding at once rather than after gigabytes. A failed member must leave no
// file.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/unzip.h"
#include "archive/unzip_state.h"
#include "fuzz/WorkFolder.h"
#include "rtl/Faults.h"
#include "tests/support/ZipWriter.h"

inline constexpr size_t kMemberInputHead = 13;

inline uint32_t InputLe32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The member that an input of at least kMemberInputHead bytes describes.
inline testsupport::ZipMember MemberOfInput(uint16_t method, const uint8_t* data, size_t size) {
  testsupport::ZipMember m;
  m.Name = "m";
  m.Method = method;
  m.Flags = data[0] & 0x0E;
  if ((data[0] & 0x09) == 0x08) m.DataDescriptor = testsupport::Descriptor::WithSignature;
  m.Data.assign(reinterpret_cast<const char*>(data) + kMemberInputHead, size - kMemberInputHead);
  m.CompressedSize = InputLe32(data + 1);
  m.UncompressedSize = InputLe32(data + 5);
  m.Crc = InputLe32(data + 9);
  return m;
}

namespace output_watch {

inline int64_t bound = INT64_MAX;

inline void Check(rtl::faults::Site) {
  // FlushWindow counts a window in before it writes it: the check sees it first.
  if (archive::State.BytesWritten <= bound) return;
  std::fprintf(stderr,
               "runaway output: %" PRId64 " bytes written, more than the bound %" PRId64 "\n",
               archive::State.BytesWritten, bound);
  std::abort();
}

}  // namespace output_watch

// Sizes that the reader's signed 32 bits cannot hold.
inline bool DeclaresSizesPast31Bits(const testsupport::ZipMember& m) {
  return m.CompressedSize > INT32_MAX || m.UncompressedSize > INT32_MAX;
}

// Extracts the member, aborting once its output passes bytesPerByte for every byte of the
// archive from the member's data on. Two input buffers more count as read: when the archive
// ends the reader serves its last buffer again, which a decoder may take in before it sees
// the end. Returns the member's result.
inline int ExtractOneMember(const WorkFolder& work, const testsupport::ZipMember& m,
                            int64_t bytesPerByte) {
  testsupport::ZipLayout layout;
  const std::string archive =
      testsupport::ZipWriter().Add(m).Build(&layout).substr(0, layout.DirectoryOffset);
  const size_t dataStart = layout.LocalOffsets[0] + 30 + m.Name.size() + m.LocalExtra.size();
  const std::string zip = (work.Path() / "m.zip").string();
  const std::string out = (work.Path() / "out.bin").string();
  FILE* f = std::fopen(zip.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(archive.data(), 1, archive.size(), f);
  std::fclose(f);

  rtl::faults::Watch(output_watch::Check);
  output_watch::bound = bytesPerByte * static_cast<int64_t>(archive.size() - dataStart +
                                                            2 * archive::InputBufferSize);
  archive::State.BytesWritten = 0;  // the last member's count until the extraction resets it
  const int r = archive::ExtractMember(zip.c_str(), out.c_str(), 0, 0, 0, 0);
  output_watch::bound = INT64_MAX;
  if (r != archive::ExtractOk && std::filesystem::exists(out)) std::abort();
  if (DeclaresSizesPast31Bits(m) && r != archive::ExtractUnsupported) std::abort();
  std::filesystem::remove(out);
  return r;
}
