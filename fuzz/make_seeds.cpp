// make_seeds CORPUS_ROOT
//
// Writes the seed inputs of the fuzz targets into CORPUS_ROOT/<target>/seed-*, made with
// the writers the tests use: archives of every shape the reader handles for
// zip_reader_fuzz, deflate streams (behind inflate_fuzz's descriptor byte) for
// inflate_fuzz. Run again, it writes the same bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/BitWriter.h"
#include "tests/support/ZipWriter.h"

namespace fs = std::filesystem;
using testsupport::Descriptor;
using testsupport::ZipMember;
using testsupport::ZipWriter;

namespace {

void Write(const fs::path& folder, const std::string& name, const std::string& bytes) {
  fs::create_directories(folder);
  std::ofstream(folder / ("seed-" + name), std::ios::binary) << bytes;
}

ZipMember Deflated(std::string name, const std::string& plain, std::string data) {
  return ZipMember::Raw(std::move(name), 8, std::move(data), plain);
}

ZipMember WithDescriptor(ZipMember m, Descriptor d, bool zeroLocal) {
  m.DataDescriptor = d;
  m.ZeroLocalSizes = zeroLocal;
  return m;
}

void ArchiveSeeds(const fs::path& folder) {
  const std::string text = "Vorlek 2.5\r\n<html><body>okno plik folder</body></html>\r\n";
  const std::string bytes = testsupport::PseudoRandomBytes(600);
  Write(folder, "stored-with-folders.zip",
        ZipWriter()
            .Add(ZipMember::Folder("docs/"))
            .Add(ZipMember::Stored("readme.txt", text))
            .Add(ZipMember::Folder("docs/sub/"))
            .Add(ZipMember::Stored("docs/sub/a.bin", bytes))
            .Add(ZipMember::Stored("empty.txt", ""))
            .Build());
  Write(folder, "deflated.zip",
        ZipWriter()
            .Add(Deflated("stored-blocks.bin", bytes, testsupport::DeflateStoredBlocks(bytes)))
            .Add(Deflated("fixed.txt", text, testsupport::FixedCodeLiterals(text, 20)))
            .Build());
  Write(folder, "descriptors.zip",
        ZipWriter()
            .Add(WithDescriptor(Deflated("d.txt", text, testsupport::FixedCodeLiterals(text, 64)),
                                Descriptor::WithSignature, true))
            .Add(WithDescriptor(ZipMember::Stored("s.txt", text), Descriptor::WithoutSignature,
                                false))
            .Add(WithDescriptor(ZipMember::Stored("z.txt", ""), Descriptor::WithSignature, true))
            .Build());
  ZipMember commented = ZipMember::Stored("dir/c.txt", text);
  commented.LocalExtra = std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
  commented.CentralExtra = std::string(9, 'e');
  commented.Comment = "an entry comment";
  commented.HostSystem = 3;
  commented.ExternalAttributes = 0x81A40000;
  ZipMember dosAttributes = ZipMember::Stored("ro.txt", "read-only");
  dosAttributes.ExternalAttributes = 0x21;
  Write(folder, "extras-and-comments.zip",
        ZipWriter().Add(commented).Add(dosAttributes).Comment("archive comment PK").Build());
  Write(folder, "self-extracting.exe",
        ZipWriter()
            .Prefix(testsupport::DosStub(512, 512))
            .Add(ZipMember::Folder("app/"))
            .Add(ZipMember::Stored("app/run.txt", "inside"))
            .Build());
  ZipWriter hostile;
  for (const char* name : {"../x.txt", "a/../../y.txt", "p/C:../C:../ESCAPED/f.txt", "b/D:/x/f.txt",
                           "f.txt:s", "q/D:/y/", "/abs.txt", "C:/root.txt"})
    hostile.Add(ZipMember::Stored(name, "escape"));
  Write(folder, "hostile-names.zip", hostile.Add(ZipMember::Stored("kept.txt", "kept")).Build());
  ZipMember encrypted = ZipMember::Stored("secret.txt", "secret");
  encrypted.Flags = 1;
  ZipMember badCrc = ZipMember::Stored("bad.txt", text);
  badCrc.Crc ^= 1;
  ZipMember claimsLess = Deflated("long.txt", text, testsupport::DeflateStoredBlocks(text));
  claimsLess.UncompressedSize = 10;
  ZipWriter refused;
  refused.Add(encrypted).Add(badCrc).Add(claimsLess);
  for (uint16_t method : {1, 2, 5, 6, 9, 12, 99})
    refused.Add(ZipMember::Raw("m" + std::to_string(method), method, bytes.substr(0, 40), text));
  Write(folder, "refused-members.zip", refused.Build());
  Write(folder, "empty.zip", ZipWriter().Build());
  // A directory past the 64000-byte window, read by sliding; its bulk in entry comments,
  // which the local headers do not repeat.
  ZipWriter large;
  for (int i = 0; i < 280; ++i) {
    ZipMember m = ZipMember::Stored("f" + std::to_string(i), "");
    m.Comment = std::string(200, 'c');
    large.Add(m);
  }
  Write(folder, "windowed-directory.zip", large.Build());
}

// inflate_fuzz: a first byte with bit 0 set announces a data descriptor.
void DeflateSeeds(const fs::path& folder) {
  const std::string text = "okno plik folder edytor skrypt tabela wiersz znacznik obraz styl";
  Write(folder, "stored-blocks", std::string("\0", 1) + testsupport::DeflateStoredBlocks(text));
  Write(folder, "stored-blocks-descriptor", "\1" + testsupport::DeflateStoredBlocks(text));
  Write(folder, "fixed-codes", std::string("\0", 1) + testsupport::FixedCodeLiterals(text, 16));
  Write(folder, "empty-stored", std::string("\0", 1) + testsupport::DeflateStoredBlocks(""));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds CORPUS_ROOT\n");
    return 2;
  }
  const fs::path root = argv[1];
  ArchiveSeeds(root / "zip_reader_fuzz");
  DeflateSeeds(root / "inflate_fuzz");
  return 0;
}
