// Declarations shared by the archive reader's units: the ZIP records it reads, each with its
// signature, its size, the offsets of its fields and one decoder, and the little-endian
// field readers they are decoded with. Offsets count from the start of the record.
#pragma once

#include <cstdint>

namespace archive {

// Little-endian fields, read byte by byte so that no alignment or host order matters.
inline uint16_t ReadLe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t ReadLe64(const uint8_t* p) {
  return static_cast<uint64_t>(ReadLe32(p)) | (static_cast<uint64_t>(ReadLe32(p + 4)) << 32);
}

inline bool HasSignature(const uint8_t* p, const uint8_t (&signature)[4]) {
  return p[0] == signature[0] && p[1] == signature[1] && p[2] == signature[2] &&
         p[3] == signature[3];
}

// The longest name the reader takes or makes, archive names and output paths alike, in
// characters: its name buffers hold this and a terminating zero.
inline constexpr int MaxNameLength = 259;

// What a Zip64 writer leaves in a 32-bit size or offset whose value it keeps in a Zip64
// record or extra field instead.
inline constexpr uint32_t Zip64Marker = 0xFFFFFFFF;

// "PK\5\6": the end-of-central-directory record.
inline constexpr uint8_t EndOfDirSignature[4] = {'P', 'K', 5, 6};
// "PK\6\6": the Zip64 end-of-central-directory record.
inline constexpr uint8_t Zip64EndSignature[4] = {'P', 'K', 6, 6};
// "PK\6\7": the Zip64 end-of-central-directory locator.
inline constexpr uint8_t Zip64LocatorSignature[4] = {'P', 'K', 6, 7};
// "PK\1\2": a central directory header.
inline constexpr uint8_t CentralHeaderSignature[4] = {'P', 'K', 1, 2};
// "PK\3\4": a local header.
inline constexpr uint8_t LocalHeaderSignature[4] = {'P', 'K', 3, 4};

// The end-of-central-directory record, then its comment. The directory is walked by its
// own headers; the count of entries in all tells whether the walk listed them all. Writers
// that do not use Zip64 wrap the count at 65,536; those that do write 0xFFFF here and the
// true count in the Zip64 end record.
struct EndRecord {
  static constexpr int Size = 22;
  static constexpr int SignatureAt = 0;
  static constexpr int ThisDiskAt = 4;
  static constexpr int DirectoryDiskAt = 6;
  static constexpr int DiskEntriesAt = 8;
  static constexpr int EntriesAt = 10;
  static constexpr int DirectorySizeAt = 12;
  static constexpr int DirectoryOffsetAt = 16;  // from the start of the file
  static constexpr int CommentLengthAt = 20;

  uint16_t Entries = 0;
  uint32_t DirectoryOffset = 0;

  // p: the Size bytes of the record.
  static EndRecord Decode(const uint8_t* p) {
    return {ReadLe16(p + EntriesAt), ReadLe32(p + DirectoryOffsetAt)};
  }
};

// The Zip64 end-of-central-directory locator: where it stands, right before the end record,
// it names the Zip64 end record, which holds the counts that the end record defers to.
struct Zip64Locator {
  static constexpr int Size = 20;
  static constexpr int SignatureAt = 0;
  static constexpr int RecordDiskAt = 4;
  static constexpr int RecordOffsetAt = 8;  // of the Zip64 end record, from the start of the file
  static constexpr int DisksAt = 16;

  uint64_t RecordOffset = 0;

  // p: the Size bytes of the locator.
  static Zip64Locator Decode(const uint8_t* p) { return {ReadLe64(p + RecordOffsetAt)}; }
};

// The fixed part of the Zip64 end-of-central-directory record; an extensible data sector may
// follow it. It stands right behind the central directory, and holds the directory's offset
// where the end record leaves the marker there.
struct Zip64EndRecord {
  static constexpr int Size = 56;
  static constexpr int SignatureAt = 0;
  static constexpr int RecordSizeAt = 4;  // of what follows this field
  static constexpr int VersionMadeByAt = 12;
  static constexpr int VersionNeededAt = 14;
  static constexpr int ThisDiskAt = 16;
  static constexpr int DirectoryDiskAt = 20;
  static constexpr int DiskEntriesAt = 24;
  static constexpr int EntriesAt = 32;
  static constexpr int DirectorySizeAt = 40;
  static constexpr int DirectoryOffsetAt = 48;

  uint64_t Entries = 0;
  uint64_t DirectoryOffset = 0;

  // p: the Size bytes of the fixed part.
  static Zip64EndRecord Decode(const uint8_t* p) {
    return {ReadLe64(p + EntriesAt), ReadLe64(p + DirectoryOffsetAt)};
  }
};

// The fields that a local header and a central header share, in the same order: from the
// general-purpose flags to the extra field's length.
struct MemberFields {
  static constexpr int FlagsAt = 0;
  static constexpr int MethodAt = 2;
  static constexpr int DosDateTimeAt = 4;  // time, then date
  static constexpr int CrcAt = 8;
  static constexpr int CompressedSizeAt = 12;
  static constexpr int UncompressedSizeAt = 16;
  static constexpr int NameLengthAt = 20;
  static constexpr int ExtraLengthAt = 22;

  uint16_t Flags = 0;
  uint16_t Method = 0;
  uint32_t DosDateTime = 0;
  uint32_t Crc = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t NameLength = 0;
  uint16_t ExtraLength = 0;

  // p: the flags field.
  static MemberFields Decode(const uint8_t* p) {
    return {ReadLe16(p + FlagsAt),          ReadLe16(p + MethodAt),
            ReadLe32(p + DosDateTimeAt),    ReadLe32(p + CrcAt),
            ReadLe32(p + CompressedSizeAt), ReadLe32(p + UncompressedSizeAt),
            ReadLe16(p + NameLengthAt),     ReadLe16(p + ExtraLengthAt)};
  }
};

// A central directory header, then the name, the extra field and the comment.
struct CentralHeader : MemberFields {
  static constexpr int Size = 46;
  static constexpr int SignatureAt = 0;
  static constexpr int VersionMadeByAt = 4;
  static constexpr int HostSystemAt = 5;  // the high byte of "version made by"; 0 is MS-DOS
  static constexpr int VersionNeededAt = 6;
  static constexpr int MemberFieldsAt = 8;  // flags at 8 to the extra field's length at 30
  static constexpr int CommentLengthAt = 32;
  static constexpr int DiskStartAt = 34;
  static constexpr int InternalAttributesAt = 36;
  static constexpr int ExternalAttributesAt = 38;
  static constexpr int LocalHeaderOffsetAt = 42;

  uint8_t HostSystem = 0;
  uint16_t CommentLength = 0;
  uint32_t ExternalAttributes = 0;
  uint32_t LocalHeaderOffset = 0;

  // The header with its name, extra field and comment.
  uint32_t Extent() const {
    return static_cast<uint32_t>(Size) + NameLength + ExtraLength + CommentLength;
  }

  // p: the Size bytes of the fixed part.
  static CentralHeader Decode(const uint8_t* p) {
    CentralHeader h;
    static_cast<MemberFields&>(h) = MemberFields::Decode(p + MemberFieldsAt);
    h.HostSystem = p[HostSystemAt];
    h.CommentLength = ReadLe16(p + CommentLengthAt);
    h.ExternalAttributes = ReadLe32(p + ExternalAttributesAt);
    h.LocalHeaderOffset = ReadLe32(p + LocalHeaderOffsetAt);
    return h;
  }
};

// A local header, then the name, the extra field and the member's data. Its name is not
// read: the output name comes from the caller.
struct LocalHeader : MemberFields {
  static constexpr int Size = 30;
  static constexpr int SignatureAt = 0;
  static constexpr int VersionNeededAt = 4;
  static constexpr int MemberFieldsAt = 6;  // flags at 6 to the extra field's length at 28

  // From the header's start to the member's data.
  uint32_t DataOffset() const { return static_cast<uint32_t>(Size) + NameLength + ExtraLength; }

  // p: the Size bytes of the fixed part.
  static LocalHeader Decode(const uint8_t* p) {
    LocalHeader h;
    static_cast<MemberFields&>(h) = MemberFields::Decode(p + MemberFieldsAt);
    return h;
  }
};

}  // namespace archive
