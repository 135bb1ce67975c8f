/*
 * Serializes ZipMember records into one archive in a single pass. Build writes the prefix, then
 * each member's local header, data and optional descriptor, then central directory entries that
 * point back at the local offsets it recorded, then an optional Zip64 end record and locator, then
 * the end record. Every offset is measured from the start of the output, prefix included, and is
 * reported through ZipLayout so that tests can damage exact bytes. The free helpers supply the
 * CRC, DOS timestamps, filler data and little-endian writes these records need.
 */
#include "tests/support/ZipWriter.h"

#include <stdexcept>

namespace testsupport {
namespace {

// Little-endian, low byte first; bits of v above 16 are dropped.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void Put64(std::string& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

// ZIP offsets here are 32-bit fields, so an oversized archive throws instead of wrapping.
uint32_t Offset(const std::string& out) {
  if (out.size() > UINT32_MAX) throw std::length_error("archive too large");
  return static_cast<uint32_t>(out.size());
}

}  // namespace

std::string PseudoRandomBytes(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (auto& c : s) {
    // Linear congruential step; the char keeps bits 16 to 23 of the new seed, so the same seed
    // always gives the same bytes.
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return s;
}

uint32_t Crc32Of(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    // Reflected CRC-32 step: 0u - (crc & 1u) is all ones when the low bit is set and zero
    // otherwise, so the polynomial is XORed in only on a set bit.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

uint32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second) {
  // Example: 2000-01-01 10:00:00 gives date (20<<9)|(1<<5)|1 = 0x2821 and time 10<<11 = 0x5000;
  // seconds are stored halved, so odd seconds round down.
  uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return (date << 16) | time;
}

ZipMember ZipMember::Stored(std::string name, std::string data) {
  // The same bytes serve as stored data and as plain text, so the CRC and both sizes describe
  // them.
  return Raw(std::move(name), 0, data, data);
}

ZipMember ZipMember::Folder(std::string name) {
  ZipMember m = Stored(std::move(name), "");
  // 0x10 is the MS-DOS directory attribute bit.
  m.ExternalAttributes = 0x10;
  return m;
}

ZipMember ZipMember::Raw(std::string name, uint16_t method, std::string data,
                         std::string_view plain) {
  ZipMember m;
  m.Name = std::move(name);
  m.Method = method;
  m.Crc = Crc32Of(plain);
  // Sizes are cut to 32 bits; no Zip64 extra field is written for larger data.
  m.CompressedSize = static_cast<uint32_t>(data.size());
  m.UncompressedSize = static_cast<uint32_t>(plain.size());
  m.Data = std::move(data);
  return m;
}

ZipWriter& ZipWriter::Prefix(std::string bytes) {
  prefix_ = std::move(bytes);
  return *this;
}

ZipWriter& ZipWriter::Add(ZipMember member) {
  members_.push_back(std::move(member));
  return *this;
}

ZipWriter& ZipWriter::Comment(std::string comment) {
  comment_ = std::move(comment);
  return *this;
}

ZipWriter& ZipWriter::Zip64End() {
  zip64End_ = true;
  return *this;
}

ZipWriter& ZipWriter::DirectoryOffset(uint32_t offset) {
  overrideOffset_ = true;
  directoryOffset_ = offset;
  return *this;
}

std::string ZipWriter::Build(ZipLayout* layout) const {
  ZipLayout where;
  std::string out = prefix_;
  for (const ZipMember& m : members_) {
    // Bit 3 is added whenever a descriptor is written, on top of whatever flags the member
    // carries.
    const uint16_t flags = m.Flags | (m.DataDescriptor != Descriptor::None ? 0x0008 : 0);
    where.LocalOffsets.push_back(Offset(out));
    out += "PK\3\4";
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, m.Method);
    Put32(out, m.DosDateTime);
    // With ZeroLocalSizes only this header is zeroed; the descriptor and central entry keep the
    // true values.
    Put32(out, m.ZeroLocalSizes ? 0 : m.Crc);
    Put32(out, m.ZeroLocalSizes ? 0 : m.CompressedSize);
    Put32(out, m.ZeroLocalSizes ? 0 : m.UncompressedSize);
    Put16(out, static_cast<uint32_t>(m.Name.size()));
    Put16(out, static_cast<uint32_t>(m.LocalExtra.size()));
    out += m.Name;
    out += m.LocalExtra;
    out += m.Data;
    if (m.DataDescriptor != Descriptor::None) {
      if (m.DataDescriptor == Descriptor::WithSignature) out += "PK\7\x08";
      Put32(out, m.Crc);
      Put32(out, m.CompressedSize);
      Put32(out, m.UncompressedSize);
    }
  }
  where.DirectoryOffset = Offset(out);
  for (size_t i = 0; i < members_.size(); ++i) {
    const ZipMember& m = members_[i];
    const uint16_t flags = m.Flags | (m.DataDescriptor != Descriptor::None ? 0x0008 : 0);
    where.CentralOffsets.push_back(Offset(out));
    out += "PK\1\2";
    // Version made by: 2.0 in the low byte, the host system in the high byte.
    out += static_cast<char>(20);
    out += static_cast<char>(m.HostSystem);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, m.Method);
    Put32(out, m.DosDateTime);
    Put32(out, m.Crc);
    Put32(out, m.CompressedSize);
    Put32(out, m.UncompressedSize);
    Put16(out, static_cast<uint32_t>(m.Name.size()));
    Put16(out, static_cast<uint32_t>(m.CentralExtra.size()));
    Put16(out, static_cast<uint32_t>(m.Comment.size()));
    Put16(out, 0);  // disk number start
    Put16(out, 0);  // internal attributes
    Put32(out, m.ExternalAttributes);
    // Points at the offsets recorded in the first loop, which is why the local headers must be
    // written before the directory.
    Put32(out, where.LocalOffsets[i]);
    out += m.Name;
    out += m.CentralExtra;
    out += m.Comment;
  }
  // Measured before any Zip64 records, so it covers the central entries alone.
  const uint32_t directorySize = Offset(out) - where.DirectoryOffset;
  // An override goes into both the Zip64 record and the end record, while the layout still reports
  // the true offset.
  const uint32_t offset = overrideOffset_ ? directoryOffset_ : where.DirectoryOffset;
  if (zip64End_) {
    where.Zip64EndOffset = Offset(out);
    out += "PK\6\6";
    // The record is 56 bytes long; the 4-byte signature and this 8-byte field are not counted,
    // leaving 44.
    Put64(out, 56 - 12);  // the record's size after this field
    Put16(out, 45);       // made by, and needed: version 4.5
    Put16(out, 45);
    Put32(out, 0);  // this disk
    Put32(out, 0);  // the directory's disk
    Put64(out, members_.size());
    Put64(out, members_.size());
    Put64(out, directorySize);
    Put64(out, offset);
    where.Zip64LocatorOffset = Offset(out);
    out += "PK\6\7";
    Put32(out, 0);  // the Zip64 end record's disk
    Put64(out, where.Zip64EndOffset);
    Put32(out, 1);  // disks in all
  }
  where.EndOffset = Offset(out);
  // Without Zip64 the count wraps: 65,537 members are written as 1.
  const uint32_t count = zip64End_ ? 0xFFFF : static_cast<uint32_t>(members_.size() & 0xFFFF);
  out += "PK\5\6";
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, count);
  Put16(out, count);
  Put32(out, directorySize);
  Put32(out, offset);
  Put16(out, static_cast<uint32_t>(comment_.size()));
  out += comment_;
  // Filled only after every Offset check has passed, so a throw leaves the caller's layout
  // untouched.
  if (layout) *layout = where;
  return out;
}

std::string DosStub(uint32_t imageEnd, size_t size) {
  std::string stub(size, '\0');
  stub[0] = 'M';
  stub[1] = 'Z';
  // Example: imageEnd 1000 gives 488 bytes in the last page and (1000+511)/512 = 2 pages.
  Poke16(stub, 2, static_cast<uint16_t>(imageEnd % 512));        // bytes in the last page
  Poke16(stub, 4, static_cast<uint16_t>((imageEnd + 511) / 512));  // pages
  return stub;
}

void Poke16(std::string& bytes, size_t at, uint16_t value) {
  // at() throws when the offset or the byte after it lies past the end.
  bytes.at(at) = static_cast<char>(value & 0xFF);
  bytes.at(at + 1) = static_cast<char>(value >> 8);
}

void Poke32(std::string& bytes, size_t at, uint32_t value) {
  Poke16(bytes, at, static_cast<uint16_t>(value & 0xFFFF));
  Poke16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace testsupport
