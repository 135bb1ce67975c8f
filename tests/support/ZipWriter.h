// Builds ZIP archives in memory for tests: stored members, or any raw member data with any
// method, flags, sizes and CRC; data descriptors with or without their signature; extra
// fields, comments, hand-set host systems and attributes; bytes (a DOS program, say) ahead
// of the archive. Every offset is from the start of the built bytes, prefix included, as
// ZIP readers take them. Damage exact bytes afterwards with Poke16/Poke32 at the offsets
// that ZipLayout reports.
//
// To wrap a compressed stream: ZipMember::Raw("a.txt", 8, deflated, plain).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// n bytes of a fixed pseudo-random sequence: member data that no method finds patterns in.
std::string PseudoRandomBytes(size_t n, uint32_t seed = 7);

// CRC-32 of the ZIP format, computed bit by bit (independent of the reader's table).
uint32_t Crc32Of(std::string_view bytes);

// Packs a local calendar time the DOS way: time in the low 16 bits, date in the high.
uint32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second);

enum class Descriptor { None, WithSignature, WithoutSignature };

struct ZipMember {
  std::string Name;  // as stored: "/" separators
  std::string Data;  // the bytes behind the local header (compressed for method != 0)
  uint16_t Method = 0;
  uint16_t Flags = 0;
  uint32_t Crc = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint32_t DosDateTime = PackDosDateTime(2000, 1, 1, 10, 0, 0);
  uint8_t HostSystem = 0;  // 0 MS-DOS, 3 Unix, ...
  uint32_t ExternalAttributes = 0;
  std::string LocalExtra, CentralExtra, Comment;
  // Not None: flag bit 3 is set and the descriptor (CRC and sizes) follows the data.
  Descriptor DataDescriptor = Descriptor::None;
  // The local header's CRC and sizes are 0, as a streaming writer leaves them.
  bool ZeroLocalSizes = false;

  static ZipMember Stored(std::string name, std::string data);
  static ZipMember Folder(std::string name);  // name ends in "/"
  // Raw member data of any method, with the CRC and size of the plain bytes it stands for.
  static ZipMember Raw(std::string name, uint16_t method, std::string data, std::string_view plain);
};

// Where the parts of a built archive stand.
struct ZipLayout {
  std::vector<uint32_t> LocalOffsets;    // per member
  std::vector<uint32_t> CentralOffsets;  // per member
  uint32_t DirectoryOffset = 0;
  uint32_t Zip64EndOffset = 0;      // of the Zip64 end record, when written
  uint32_t Zip64LocatorOffset = 0;  // of its locator, when written
  uint32_t EndOffset = 0;           // of the end-of-central-directory record
};

class ZipWriter {
 public:
  ZipWriter& Prefix(std::string bytes);
  ZipWriter& Add(ZipMember member);
  ZipWriter& Comment(std::string comment);
  // Written into the end record instead of the true directory offset.
  ZipWriter& DirectoryOffset(uint32_t offset);
  // A Zip64 end record and its locator between the directory and the end record, which
  // then counts 0xFFFF entries, as writers do past 65,535 entries. Without them the end
  // record's count wraps at 65,536, as writers that do not use Zip64 leave it.
  ZipWriter& Zip64End();
  std::string Build(ZipLayout* layout = nullptr) const;

 private:
  std::string prefix_, comment_;
  std::vector<ZipMember> members_;
  bool overrideOffset_ = false;
  bool zip64End_ = false;
  uint32_t directoryOffset_ = 0;
};

// A DOS program header ("MZ") whose image ends at imageEnd, padded with zeros to size bytes.
std::string DosStub(uint32_t imageEnd, size_t size);

void Poke16(std::string& bytes, size_t at, uint16_t value);
void Poke32(std::string& bytes, size_t at, uint32_t value);

}  // namespace testsupport
