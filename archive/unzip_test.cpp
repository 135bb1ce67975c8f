#include "archive/unzip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "archive/decoders.h"
#include "archive/packdefs.h"
#include "archive/unzip_paths.h"
#include "archive/unzip_state.h"
#include "rtl/Faults.h"
#include "rtl/SysUtils.h"
#include "rtl/os.h"
#include "tests/support/BitWriter.h"
#include "tests/support/ImplodeEncoder.h"
#include "tests/support/ReduceWriter.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShrinkEncoder.h"
#include "tests/support/ZipWriter.h"

using namespace archive;
using testsupport::Descriptor;
using testsupport::ScratchFolder;
using testsupport::ZipLayout;
using testsupport::ZipMember;
using testsupport::ZipWriter;
namespace os = rtl::os;
namespace faults = rtl::faults;

namespace {

// Writes a one-member archive "t.zip" and extracts it into out; the member's local header
// is at the returned offset.
int ExtractOne(const ScratchFolder& scratch, const ZipMember& member, const char* out,
               uint16_t attr = 0) {
  ZipLayout layout;
  scratch.WriteFile("t.zip", ZipWriter().Add(member).Build(&layout));
  return ExtractMember("t.zip", out, attr, layout.LocalOffsets[0], 0, 0);
}

// Every file and folder under the current folder, "/"-separated, folders ending in "/".
std::set<std::string> Tree() {
  std::set<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator("."))
    found.insert(std::filesystem::relative(e.path()).generic_string() +
                 (e.is_directory() ? "/" : ""));
  return found;
}

// ExtractMember refuses the output name with 2, and nothing under the current folder changes.
void ExpectRefusedBeforeAnythingIsMade(const ScratchFolder& scratch, const char* out,
                                       uint16_t attr) {
  SCOPED_TRACE(out);
  ZipLayout layout;
  scratch.WriteFile("t.zip", ZipWriter().Add(ZipMember::Stored("m", "x")).Build(&layout));
  const std::set<std::string> before = Tree();
  EXPECT_EQ(ExtractMember("t.zip", out, attr, layout.LocalOffsets[0], 0, 0), ExtractWriteError);
  EXPECT_EQ(Tree(), before);
}

os::LocalTime WriteTime(const char* name) {
  os::LocalTime t;
  EXPECT_EQ(os::GetLastWriteLocal(name, t), os::kOk);
  return t;
}

}  // namespace

TEST(ExtractMember, StoredMembersComeOutByteForByteWithTheirTime) {
  ScratchFolder scratch;
  for (size_t size : {0, 1, 2047, 32768, 32769, 100000}) {
    SCOPED_TRACE(size);
    const std::string data = testsupport::PseudoRandomBytes(size);
    ZipMember m = ZipMember::Stored("m.bin", data);
    m.DosDateTime = testsupport::PackDosDateTime(2000, 1, 1, 10, 0, 0);
    ASSERT_EQ(ExtractOne(scratch, m, "out.bin"), ExtractOk);
    EXPECT_EQ(scratch.ReadFile("out.bin"), data);
    os::LocalTime t = WriteTime("out.bin");
    EXPECT_EQ(t.year, 2000);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 10);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(State.RunningCrc, testsupport::Crc32Of(data));
  }
  EXPECT_FALSE(State.ExtractInProgress);
  EXPECT_EQ(State.OutputWindow, nullptr);
}

TEST(ExtractMember, AnExistingFileIsOverwrittenAndAttributesApplied) {
  ScratchFolder scratch;
  scratch.WriteFile("out.txt", "a much longer earlier content");
  ASSERT_EQ(ExtractOne(scratch, ZipMember::Stored("m", "new"), "out.txt", os::kAttrReadOnly),
            ExtractOk);
  EXPECT_EQ(scratch.ReadFile("out.txt"), "new");
  uint32_t attributes = 0;
  ASSERT_EQ(os::GetAttributes("out.txt", attributes), os::kOk);
  EXPECT_TRUE(attributes & os::kAttrReadOnly);
}

TEST(ExtractMember, FailuresLeaveNoFileBehind) {
  ScratchFolder scratch;
  const std::string data = testsupport::PseudoRandomBytes(70000);
  auto withCrc = [&](uint32_t crc) {
    ZipMember m = ZipMember::Stored("m", data);
    m.Crc = crc;
    return m;
  };
  auto cutShort = [&] {
    ZipMember m = ZipMember::Stored("m", data);
    m.CompressedSize = 90000;  // more than the archive holds
    return m;
  };
  struct Case {
    const char* what;
    ZipMember member;
    int result;
  } cases[] = {
      {"CRC mismatch", withCrc(testsupport::Crc32Of(data) ^ 1), ExtractCrcError},
      {"data cut short", cutShort(), ExtractReadError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExtractOne(scratch, c.member, "out.bin"), c.result);
    EXPECT_FALSE(scratch.Exists("out.bin"));
  }
}

TEST(ExtractMember, OutputBeyondTheDeclaredSizeIsDamage) {
  ScratchFolder scratch;
  const std::string data = testsupport::PseudoRandomBytes(200000);
  // The CRC always matches the whole data: only the size can tell.
  auto claiming = [&](uint16_t method, uint32_t size, Descriptor descriptor = Descriptor::None) {
    ZipMember m = method == 0
                      ? ZipMember::Stored("m", data)
                      : ZipMember::Raw("m", 8, testsupport::DeflateStoredBlocks(data), data);
    m.UncompressedSize = size;
    m.DataDescriptor = descriptor;
    return m;
  };
  struct Case {
    const char* what;
    ZipMember member;
    int result;
  } cases[] = {
      {"stored, claims 10 bytes", claiming(0, 10), ExtractCrcError},
      {"deflated, claims 10 bytes", claiming(8, 10), ExtractCrcError},
      {"deflated, one byte over", claiming(8, 200000 - 1), ExtractCrcError},
      {"deflated, a window over", claiming(8, 200000 - 32768), ExtractCrcError},
      {"deflated, exact", claiming(8, 200000), ExtractOk},
      // The sizes follow the data: the header's are no promise, the CRC judges.
      {"deflated with a descriptor", claiming(8, 10, Descriptor::WithSignature), ExtractOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExtractOne(scratch, c.member, "out.bin"), c.result);
    if (c.result == ExtractOk) {
      EXPECT_EQ(scratch.ReadFile("out.bin"), data);
      std::filesystem::remove("out.bin");
    } else {
      EXPECT_FALSE(scratch.Exists("out.bin"));
    }
  }
}

// Members whose header claims about 2 GB while the file ends halfway through their data,
// sizes in the header or flag bit 3 set: every method ends once its input runs out, having
// written no more than its data stands for and one window, and leaves no file. Read to
// the claimed size, the input served again would be decoded for gigabytes.
TEST(ExtractMember, EveryMethodEndsSoonAfterItsInputRunsOut) {
  using testsupport::ImplodeFlag8K, testsupport::ImplodeFlagLiteralTree;
  ScratchFolder scratch;
  std::string plain;
  for (uint32_t seed = 1; plain.size() < 100000; ++seed)
    plain += testsupport::PseudoRandomBytes(1 + seed * 37 % 500, seed % 9);
  struct Case {
    const char* what;
    uint16_t method, flags;
    std::string data;
    int result;  // the decoders of the reduced methods leave the end to the CRC-32
  } cases[] = {
      {"stored", 0, 0, plain, ExtractReadError},
      {"shrunk", 1, 0, testsupport::ShrinkBytes(plain), ExtractReadError},
      {"reduced, factor 1", 2, 0, testsupport::Reduce(plain, 1), ExtractCrcError},
      {"reduced, factor 2", 3, 0, testsupport::Reduce(plain, 2), ExtractCrcError},
      {"reduced, factor 3", 4, 0, testsupport::Reduce(plain, 3), ExtractCrcError},
      {"reduced, factor 4", 5, 0, testsupport::Reduce(plain, 4), ExtractCrcError},
      {"imploded, 4K", 6, 0, testsupport::Implode(plain, 0), ExtractReadError},
      {"imploded, 8K", 6, ImplodeFlag8K, testsupport::Implode(plain, ImplodeFlag8K),
       ExtractReadError},
      {"imploded, 4K, literal tree", 6, ImplodeFlagLiteralTree,
       testsupport::Implode(plain, ImplodeFlagLiteralTree), ExtractReadError},
      {"imploded, 8K, literal tree", 6, ImplodeFlag8K | ImplodeFlagLiteralTree,
       testsupport::Implode(plain, ImplodeFlag8K | ImplodeFlagLiteralTree), ExtractReadError},
      {"deflated, stored blocks", 8, 0, testsupport::DeflateStoredBlocks(plain), ExtractReadError},
      {"deflated, fixed codes", 8, 0, testsupport::FixedCodeLiterals(plain, plain.size()),
       ExtractReadError},
  };
  for (const Case& c : cases) {
    for (const uint16_t descriptorFlag : {0, 8}) {
      SCOPED_TRACE(std::string(c.what) + (descriptorFlag ? ", flag bit 3" : ""));
      ZipMember m = ZipMember::Raw("m", c.method, c.data.substr(0, c.data.size() / 2), plain);
      m.Flags = c.flags | descriptorFlag;
      m.CompressedSize = m.UncompressedSize = 0x7FFFFFF0;
      ZipLayout layout;
      const std::string bytes = ZipWriter().Add(m).Build(&layout);
      scratch.WriteFile("t.zip", bytes.substr(0, layout.DirectoryOffset));
      EXPECT_EQ(ExtractMember("t.zip", "out.bin", 0, 0, 0, 0), c.result);
      EXPECT_FALSE(scratch.Exists("out.bin"));
      EXPECT_LE(State.BytesWritten, static_cast<int64_t>(plain.size()) + OutputWindowSize);
    }
  }
}

TEST(ExtractMember, RefusedMembersLeaveAnExistingFileUntouched) {
  ScratchFolder scratch;
  auto method = [](uint16_t m) { return ZipMember::Raw("m", m, "raw data", "plain"); };
  auto encrypted = [] {
    ZipMember m = ZipMember::Stored("m", "secret");
    m.Flags = 1;
    return m;
  };
  struct Case {
    const char* what;
    ZipMember member;
    int result;
  } cases[] = {
      {"method 7", method(7), ExtractUnsupported},
      {"method 9", method(9), ExtractUnsupported},
      {"method 40", method(40), ExtractUnsupported},
      {"method 65535", method(65535), ExtractUnsupported},
      {"encrypted", encrypted(), ExtractEncrypted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch.WriteFile("keep.txt", "earlier");
    EXPECT_EQ(ExtractOne(scratch, c.member, "keep.txt"), c.result);
    EXPECT_EQ(scratch.ReadFile("keep.txt"), "earlier");
  }
}

// Zip64 writers leave the marker 0xFFFFFFFF in a local header's sizes, small members too,
// and the true sizes in an extra field that this reader does not take; sizes of 2^31 or more
// do not fit its signed sizes either. Every such member gets the same refusal, before a
// folder or file is made and before its data is decoded, whatever its method and length.
TEST(ExtractMember, Zip64SizesAndOffsetsAreRefusedAsUnsupportedBeforeAnythingIsMade) {
  ScratchFolder scratch;
  const std::string plain = testsupport::PseudoRandomBytes(6000);  // past one input block
  const ZipMember deflated =
      ZipMember::Raw("d", 8, testsupport::FixedCodeLiterals(plain, 1000), plain);
  const ZipMember stored = ZipMember::Stored("s", "small");
  // The Zip64 extra field with both true sizes, as the writers put it.
  auto zip64Extra = [](const ZipMember& m) {
    std::string extra(20, '\0');
    testsupport::Poke16(extra, 0, 1);
    testsupport::Poke16(extra, 2, 16);
    testsupport::Poke32(extra, 4, m.UncompressedSize);
    testsupport::Poke32(extra, 12, m.CompressedSize);
    return extra;
  };
  struct Case {
    const char* what;
    ZipMember member;
    uint32_t compressed, uncompressed;  // written into the local header
    bool centralMarker;                 // the central header's offset is the marker
  };
  std::vector<Case> cases;
  for (const ZipMember& base : {deflated, stored}) {
    const uint32_t c = base.CompressedSize, u = base.UncompressedSize;
    ZipMember zip64 = base;
    zip64.LocalExtra = zip64Extra(base);
    ZipMember streamed = zip64;
    streamed.DataDescriptor = Descriptor::WithSignature;
    cases.push_back({"the marker in the compressed size", zip64, Zip64Marker, u, false});
    cases.push_back({"the marker in the uncompressed size", zip64, c, Zip64Marker, false});
    cases.push_back({"the marker in both sizes", zip64, Zip64Marker, Zip64Marker, false});
    cases.push_back({"the marker in both sizes, a descriptor behind", streamed, Zip64Marker,
                     Zip64Marker, false});
    cases.push_back({"a compressed size of 2^31, no Zip64", base, 0x80000000u, u, false});
    cases.push_back({"an uncompressed size of 2^31, no Zip64", base, c, 0x80000000u, false});
    cases.push_back({"the central header's offset is the marker", base, c, u, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.member.Method == 8 ? ", deflated" : ", stored"));
    ZipLayout layout;
    std::string bytes = ZipWriter().Add(c.member).Build(&layout);
    testsupport::Poke32(bytes, layout.LocalOffsets[0] + 18, c.compressed);
    testsupport::Poke32(bytes, layout.LocalOffsets[0] + 22, c.uncompressed);
    scratch.WriteFile("t.zip", bytes);
    const uint32_t offset = c.centralMarker ? Zip64Marker : layout.LocalOffsets[0];
    const std::set<std::string> before = Tree();
    EXPECT_EQ(ExtractMember("t.zip", "new\\out.bin", 0, offset, 0, 0), ExtractUnsupported);
    EXPECT_EQ(ExtractMember("t.zip", "new\\folder\\", FolderAttribute, offset, 0, 0),
              ExtractUnsupported);
    EXPECT_EQ(Tree(), before);
    // Told the true sizes, the same member unpacks.
    if (!c.centralMarker) {
      testsupport::Poke32(bytes, layout.LocalOffsets[0] + 18, c.member.CompressedSize);
      testsupport::Poke32(bytes, layout.LocalOffsets[0] + 22, c.member.UncompressedSize);
      scratch.WriteFile("t.zip", bytes);
      EXPECT_EQ(ExtractMember("t.zip", "new\\out.bin", 0, offset, 0, 0), ExtractOk);
      EXPECT_EQ(scratch.ReadFile("new\\out.bin"), c.member.Method == 8 ? plain : "small");
      std::filesystem::remove_all("new");
    }
  }
}

TEST(ExtractMember, SupportedMethodsFollowTheMethodTable) {
  // Stored, shrunk, reduced with its four factors, imploded and deflated: bits 0 to 6 and 8.
  EXPECT_EQ(SupportedMethodMask(), 383u);
}

TEST(ExtractMember, BadArchivesAndHeaders) {
  ScratchFolder scratch;
  ZipLayout layout;
  std::string good = ZipWriter().Add(ZipMember::Stored("m", "data")).Build(&layout);
  scratch.WriteFile("t.zip", good);
  scratch.WriteFile("short.zip", good.substr(0, 20));
  struct Case {
    const char* what;
    const char* archive;
    uint32_t offset;
    int result;
  } cases[] = {
      {"missing archive", "absent.zip", 0, ExtractReadError},
      {"offset at the central directory", "t.zip", layout.DirectoryOffset, ExtractArchiveError},
      {"offset inside the member", "t.zip", 5, ExtractArchiveError},
      {"offset beyond the file", "t.zip", 1000000, ExtractArchiveError},
      {"offset near 4 GiB", "t.zip", 0xFFFFFFF0u, ExtractArchiveError},
      {"header cut short", "short.zip", 0, ExtractArchiveError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExtractMember(c.archive, "out.bin", 0, c.offset, 0, 0), c.result);
    EXPECT_FALSE(scratch.Exists("out.bin"));
  }
  // Hostile sizes in the local header: no crash, no file.
  std::string hostile = good;
  testsupport::Poke32(hostile, 18, 0x80000000u);  // negative in signed sizes: refused
  scratch.WriteFile("t.zip", hostile);
  EXPECT_EQ(ExtractMember("t.zip", "out.bin", 0, 0, 0, 0), ExtractUnsupported);
  testsupport::Poke32(hostile, 18, 0x7FFFFFFFu);
  scratch.WriteFile("t.zip", hostile);
  EXPECT_EQ(ExtractMember("t.zip", "out.bin", 0, 0, 0, 0), ExtractReadError);
  testsupport::Poke16(hostile, 26, 0xFFFF);  // a name running far past the end
  scratch.WriteFile("t.zip", hostile);
  EXPECT_EQ(ExtractMember("t.zip", "out.bin", 0, 0, 0, 0), ExtractReadError);
  EXPECT_FALSE(scratch.Exists("out.bin"));
}

TEST(ExtractMember, DataDescriptorsOfStoredMembers) {
  ScratchFolder scratch;
  const std::string data = testsupport::PseudoRandomBytes(5000);
  auto member = [&](const std::string& bytes, Descriptor d, bool zeroLocal) {
    ZipMember m = ZipMember::Stored("m", bytes);
    m.DataDescriptor = d;
    m.ZeroLocalSizes = zeroLocal;
    return m;
  };
  struct Case {
    const char* what;
    ZipMember member;
    int result;
  } cases[] = {
      {"sizes in the header, descriptor with signature", member(data, Descriptor::WithSignature, false), ExtractOk},
      // The signature is taken as present: without it the CRC is read 4 bytes too late.
      {"descriptor without signature", member(data, Descriptor::WithoutSignature, false), ExtractCrcError},
      // A stored member keeps the header's zero size: nothing is copied and the
      // descriptor is looked for at the data start.
      {"zero sizes in the header", member(data, Descriptor::WithSignature, true), ExtractCrcError},
      {"empty member, zero sizes", member("", Descriptor::WithSignature, true), ExtractOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExtractOne(scratch, c.member, "out.bin"), c.result);
    EXPECT_EQ(scratch.Exists("out.bin"), c.result == ExtractOk);
  }
  // The descriptor's CRC decides, not the local header's.
  ZipMember m = member(data, Descriptor::WithSignature, false);
  ZipLayout layout;
  std::string bytes = ZipWriter().Add(m).Build(&layout);
  testsupport::Poke32(bytes, 14, 0x12345678);
  scratch.WriteFile("t.zip", bytes);
  EXPECT_EQ(ExtractMember("t.zip", "out.bin", 0, 0, 0, 0), ExtractOk);
  EXPECT_EQ(scratch.ReadFile("out.bin"), data);
}

// A compressed member with a descriptor behind its data and its true sizes in the local
// header: however its data ends against the 2048-byte blocks the input is read in, the
// block that holds the descriptor's CRC is still read.
TEST(ExtractMember, DescriptorBehindCompressedDataAtEveryBlockBoundary) {
  ScratchFolder scratch;
  for (int32_t blocks : {1, 2}) {
    for (int32_t before = 8; before >= -9; --before) {
      const int32_t size = blocks * InputBufferSize - before;  // compressed size
      SCOPED_TRACE(size);
      // One final stored deflate block: a header byte, LEN and NLEN, then the bytes.
      const std::string plain = testsupport::PseudoRandomBytes(static_cast<size_t>(size - 5));
      std::string deflated = "\x01";
      const uint16_t len = static_cast<uint16_t>(plain.size());
      for (uint16_t v : {len, static_cast<uint16_t>(~len)}) {
        deflated += static_cast<char>(v & 0xFF);
        deflated += static_cast<char>(v >> 8);
      }
      deflated += plain;
      ZipMember m = ZipMember::Raw("m", 8, deflated, plain);
      m.DataDescriptor = Descriptor::WithSignature;
      EXPECT_EQ(ExtractOne(scratch, m, "out.bin"), ExtractOk);
      EXPECT_TRUE(scratch.Exists("out.bin") && scratch.ReadFile("out.bin") == plain);
    }
  }
}

TEST(ExtractMember, MissingFoldersAreCreatedAndTheCurrentFolderIsKept) {
  ScratchFolder scratch;
  ZipLayout layout;
  scratch.WriteFile("t.zip", ZipWriter()
                                 .Add(ZipMember::Stored("a", "first"))
                                 .Add(ZipMember::Stored("b", "second"))
                                 .Build(&layout));
  const auto before = std::filesystem::current_path();
  ASSERT_EQ(ExtractMember("t.zip", "x\\y\\z\\a.txt", 0, layout.LocalOffsets[0], 0, 0), ExtractOk);
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_EQ(scratch.ReadFile("x\\y\\z\\a.txt"), "first");
  // The archive, named relatively, is still found for the next member.
  ASSERT_EQ(ExtractMember("t.zip", "x\\q\\b.txt", 0, layout.LocalOffsets[1], 0, 0), ExtractOk);
  EXPECT_EQ(scratch.ReadFile("x\\q\\b.txt"), "second");
  EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(ExtractMember, FolderNamesCreateFoldersOnly) {
  ScratchFolder scratch;
  ZipMember folder = ZipMember::Stored("m", "not written");
  EXPECT_EQ(ExtractOne(scratch, folder, "f1\\g\\"), ExtractOk);
  EXPECT_TRUE(std::filesystem::is_directory("f1/g"));
  EXPECT_EQ(ExtractOne(scratch, folder, "f2\\h", FolderAttribute), ExtractOk);
  EXPECT_TRUE(std::filesystem::is_directory("f2/h"));
  EXPECT_TRUE(std::filesystem::is_empty("f2/h"));
  // A path that begins with "\" fails at its first, empty, component.
  EXPECT_EQ(ExtractOne(scratch, ZipMember::Stored("m", "x"), "\\"), ExtractOk);
}

// On Windows a component such as "C:.." or "D:" moves the folder walk to another folder or
// drive, and "f.txt:s" names a hidden stream: such names are refused before anything is
// made. Only the first component may name a drive.
TEST(ExtractMember, AColonPastTheFirstComponentIsRefusedBeforeAnythingIsMade) {
  ScratchFolder scratch;
  scratch.WriteFile("t\\f.txt", "earlier");
  struct Case {
    const char* out;
    uint16_t attr;
  } cases[] = {
      {"t\\p\\C:..\\C:..\\ESCAPED\\f.txt", 0},
      {"t\\b\\D:\\x\\f.txt", 0},
      {"t\\f.txt:s", 0},
      {"t\\D:rel.txt", 0},
      {"new\\C:..\\..\\up.txt", 0},
      {"t\\q\\D:\\y\\", 0},  // folder names
      {"t\\C:..\\up", FolderAttribute},
      {"t/C:../w.txt", 0},  // the system splits at "/" too
  };
  for (const Case& c : cases) ExpectRefusedBeforeAnythingIsMade(scratch, c.out, c.attr);
  EXPECT_EQ(scratch.ReadFile("t\\f.txt"), "earlier");
  EXPECT_EQ(ExtractOne(scratch, ZipMember::Stored("m", "x"), "t\\p\\ok.txt"), ExtractOk);
}

// Windows opens these names as devices in any folder: the bytes of such a member would go
// to a serial port, a printer or the console, or be thrown away, and nothing would remain
// of a member reported unpacked. Refused before anything is made, in every component. The
// ports are ones a test host seldom has, should the refusal ever fail; the Wine test of
// archive_extract maps every port to a scratch file and takes COM1, AUX and PRN too.
TEST(ExtractMember, ADeviceNameAnywhereIsRefusedBeforeAnythingIsMade) {
  ScratchFolder scratch;
  struct Case {
    const char* out;
    uint16_t attr;
  } cases[] = {
      {"t\\COM7", 0},
      {"t\\sub\\nul.txt", 0},
      {"NUL", 0},
      {"t\\nul .txt", 0},
      {"t\\CONOUT$", 0},
      {"t\\lpt9.tar.gz", 0},
      {"CON\\x.txt", 0},
      {"t\\COM1\\x.txt", 0},
      {"t/prn/x.txt", 0},
      {"t\\CON\\", 0},
      {"t\\Conin$", FolderAttribute},
  };
  for (const Case& c : cases) ExpectRefusedBeforeAnythingIsMade(scratch, c.out, c.attr);
  EXPECT_EQ(ExtractOne(scratch, ZipMember::Stored("m", "x"), "t\\COM10\\CONX.txt"), ExtractOk);
}

TEST(ExtractMember, OutputsThatCannotBeWrittenGive2) {
  ScratchFolder scratch;
  scratch.WriteFile("ro.txt", "keep");
  ASSERT_EQ(os::SetAttributes("ro.txt", os::kAttrReadOnly), os::kOk);
  EXPECT_EQ(ExtractOne(scratch, ZipMember::Stored("m", "new"), "ro.txt"), ExtractWriteError);
  EXPECT_EQ(scratch.ReadFile("ro.txt"), "keep");

  scratch.WriteFile("plain", "a file where a folder is wanted");
  EXPECT_EQ(ExtractOne(scratch, ZipMember::Stored("m", "new"), "plain\\x.txt"), ExtractWriteError);

  // Names that do not fit the 259-character name buffer are refused, not cut.
  const std::string longName(260, 'l');
  EXPECT_EQ(ExtractOne(scratch, ZipMember::Stored("m", "x"), longName.c_str()), ExtractWriteError);
  const std::string longFolder(259, 'f');
  EXPECT_EQ(ExtractOne(scratch, ZipMember::Stored("m", "x"), longFolder.c_str(), FolderAttribute),
            ExtractWriteError);
  EXPECT_FALSE(scratch.Exists(longFolder.substr(0, 200)));
}

TEST(ExtractMember, BusyGuard) {
  ScratchFolder scratch;
  ZipMember m = ZipMember::Stored("m", "x");
  State.ExtractInProgress = true;
  State.AbortRequested = true;
  State.LastPumpTick = os::TickCount();
  EXPECT_EQ(ExtractOne(scratch, m, "out.bin"), ExtractBusy);
  EXPECT_FALSE(State.AbortRequested);  // cleared even by a refused call
  EXPECT_TRUE(State.ExtractInProgress);
  EXPECT_FALSE(scratch.Exists("out.bin"));

  State.LastPumpTick = 0;  // set, but never pumped: refused for good
  EXPECT_EQ(ExtractOne(scratch, m, "out.bin"), ExtractBusy);

  State.LastPumpTick = os::TickCount() - 60001;  // abandoned long ago
  EXPECT_EQ(ExtractOne(scratch, m, "out.bin"), ExtractOk);
  EXPECT_FALSE(State.ExtractInProgress);
}

TEST(ExtractionState, BitReaderServesBitsLeastSignificantFirstAcrossRefills) {
  ScratchFolder scratch;
  std::string data = testsupport::PseudoRandomBytes(5000);
  scratch.WriteFile("bits.bin", data);
  ASSERT_EQ(State.ArchiveFile.Open("bits.bin"), os::kOk);
  State.CompressedSize = static_cast<int32_t>(data.size());
  State.MemberFlags = 0;
  State.BytesRead = 0;
  State.InputExhausted = false;
  State.NotifyWindow = 0;
  State.NotifyId = 0;
  ResetBitReader();
  // Take 13 bits at a time and compare with the bits of the data.
  uint64_t seen = 0;
  size_t bit = 0;
  while (bit + 13 <= data.size() * 8) {
    NeedBits(13);
    uint32_t got = State.BitBuffer & BitMasks[13];
    DropBits(13);
    uint32_t want = 0;
    for (int k = 0; k < 13; ++k, ++bit)
      want |= ((static_cast<uint8_t>(data[bit / 8]) >> (bit % 8)) & 1u) << k;
    ASSERT_EQ(got, want) << bit;
    ++seen;
  }
  EXPECT_FALSE(State.InputExhausted);
  EXPECT_EQ(State.BytesRead, 5000);
  // Reading on runs into the end of the file: the input counts as exhausted.
  for (int i = 0; i < 5000 && !State.InputExhausted; ++i) ReadInputByte();
  EXPECT_TRUE(State.InputExhausted);
  State.ArchiveFile.Close();
}

TEST(ExtractionState, ProgressIsClampedAndSilentForEmptyMembers) {
  State.NotifyWindow = 0;
  State.NotifyId = 0;
  State.LastPercent = 7;
  State.CompressedSize = 0;
  State.BytesRead = 100;
  ReportProgress();
  EXPECT_EQ(State.LastPercent, 7);
  State.CompressedSize = 1000;
  State.BytesRead = 2048;  // read ahead past the member's end
  ReportProgress();
  EXPECT_EQ(State.LastPercent, 100);
  State.CompressedSize = 2000000000;
  State.BytesRead = 1999999999;  // past the exact 32-bit range
  ReportProgress();
  EXPECT_EQ(State.LastPercent, 99);
}

TEST(PathOperations, NextPathTokenSplitsInPlace) {
  char text[] = "a\\\\bc\\";
  EXPECT_STREQ(NextPathToken(text, '\\'), "a");
  EXPECT_STREQ(NextPathToken(nullptr, '\\'), "");
  EXPECT_STREQ(NextPathToken(nullptr, '\\'), "bc");
  EXPECT_STREQ(NextPathToken(nullptr, '\\'), "");
  EXPECT_EQ(NextPathToken(nullptr, '\\'), nullptr);
  EXPECT_EQ(NextPathToken(nullptr, '\\'), nullptr);
  char single[] = "name";
  EXPECT_STREQ(NextPathToken(single, '\\'), "name");
  EXPECT_EQ(NextPathToken(nullptr, '\\'), nullptr);
}

TEST(PathOperations, UnpackDosDateTime) {
  struct Case {
    uint32_t packed;
    DosDateTimeFields fields;
  } cases[] = {
      {testsupport::PackDosDateTime(2000, 1, 1, 10, 0, 0), {2000, 1, 1, 10, 0, 0}},
      {testsupport::PackDosDateTime(2107, 12, 31, 23, 59, 58), {2107, 12, 31, 23, 59, 58}},
      {testsupport::PackDosDateTime(1980, 2, 29, 0, 1, 2), {1980, 2, 29, 0, 1, 2}},
      {0, {1980, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    DosDateTimeFields f = UnpackDosDateTime(c.packed);
    EXPECT_EQ(f.Year, c.fields.Year);
    EXPECT_EQ(f.Month, c.fields.Month);
    EXPECT_EQ(f.Day, c.fields.Day);
    EXPECT_EQ(f.Hour, c.fields.Hour);
    EXPECT_EQ(f.Minute, c.fields.Minute);
    EXPECT_EQ(f.Second, c.fields.Second);
  }
}

TEST(PathOperations, AnInvalidDosTimeStillGivesAFile) {
  ScratchFolder scratch;
  ZipMember m = ZipMember::Stored("m", "dated nowhere");
  m.DosDateTime = 0;  // month 0, day 0
  EXPECT_EQ(ExtractOne(scratch, m, "out.txt"), ExtractOk);
  EXPECT_EQ(scratch.ReadFile("out.txt"), "dated nowhere");
}

namespace {

// Ends every run with the seam inert, whatever the test did.
struct InertSeamAfterwards {
  ~InertSeamAfterwards() { faults::Disarm(); }
};

}  // namespace

// An exception at any allocation or file operation of a member (out of memory in a
// decoder, say) propagates, and no output file is left to pass for an unpacked one: the
// file is closed and erased while the exception unwinds. The extraction still counts as
// running, as after any exception, and its window and archive are let go.
TEST(ExtractMember, AnExceptionAnywhereLeavesNoOutputFile) {
  ScratchFolder scratch;
  InertSeamAfterwards inert;
  const std::string data = testsupport::PseudoRandomBytes(100000);
  const ZipMember members[] = {
      ZipMember::Stored("stored", data),  // written in several blocks
      ZipMember::Raw("deflated", 8, testsupport::FixedCodeLiterals(data, 20000), data),
      testsupport::ImplodedMember("imploded", data, testsupport::ImplodeFlagLiteralTree),
  };
  for (const ZipMember& member : members) {
    ZipLayout layout;
    scratch.WriteFile("t.zip", ZipWriter().Add(member).Build(&layout));
    for (faults::Site site : {faults::Site::Allocation, faults::Site::FileOperation}) {
      const bool allocation = site == faults::Site::Allocation;
      SCOPED_TRACE(member.Name + (allocation ? ", allocation" : ", file operation"));
      faults::Disarm();
      ASSERT_EQ(ExtractMember("t.zip", "out.bin", 0, layout.LocalOffsets[0], 0, 0), ExtractOk);
      const int operations = faults::Count(site);
      ASSERT_GE(operations, 1);
      std::filesystem::remove("out.bin");
      for (int k = 1; k <= operations; ++k) {
        SCOPED_TRACE(k);
        faults::RaiseAt(site, k);
        if (allocation)
          EXPECT_THROW(ExtractMember("t.zip", "out.bin", 0, layout.LocalOffsets[0], 0, 0),
                       rtl::EOutOfMemory);
        else
          EXPECT_THROW(ExtractMember("t.zip", "out.bin", 0, layout.LocalOffsets[0], 0, 0),
                       faults::EInjectedFault);
        faults::Disarm();
        EXPECT_FALSE(scratch.Exists("out.bin"));
        EXPECT_TRUE(State.ExtractInProgress);
        EXPECT_EQ(State.OutputWindow, nullptr);
        EXPECT_FALSE(State.ArchiveFile.IsOpen());
        State.ExtractInProgress = false;
        if (HasFailure()) return;  // the first point that leaves a file tells enough
      }
    }
  }
  // An exception before the output is made leaves an earlier file of its name as it was.
  scratch.WriteFile("out.bin", "earlier");
  faults::RaiseAt(faults::Site::FileOperation, 1);  // opening the archive
  EXPECT_THROW(ExtractMember("t.zip", "out.bin", 0, 0, 0, 0), faults::EInjectedFault);
  State.ExtractInProgress = false;
  EXPECT_EQ(scratch.ReadFile("out.bin"), "earlier");
}
