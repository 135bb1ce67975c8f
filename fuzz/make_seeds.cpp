// make_seeds CORPUS_ROOT
//
// Writes the seed inputs of the fuzz targets into CORPUS_ROOT/<target>/seed-*, made with
// the writers the tests use: archives of every shape the reader handles for
// zip_reader_fuzz, deflate streams (behind inflate_fuzz's descriptor byte) for
// inflate_fuzz, members of the test shrink encoder for unshrink_fuzz. Run again, it writes
// the same bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/BitWriter.h"
#include "tests/support/ShrinkEncoder.h"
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

// unshrink_fuzz: flags (bit 0: a data descriptor with zero sizes), the declared size (its
// low 14 bits count) and the CRC, then the member's data.
std::string ShrinkSeed(char flags, const std::string& plain, const std::string& data) {
  const uint32_t size = static_cast<uint32_t>(plain.size()) & 0x3FFF;
  const uint32_t crc = testsupport::Crc32Of(plain);
  std::string seed = {flags, static_cast<char>(size), static_cast<char>(size >> 8)};
  for (int i = 0; i < 4; ++i) seed += static_cast<char>(crc >> (8 * i));
  return seed + data;
}

void ShrinkSeeds(const fs::path& folder) {
  const char* const words[] = {"okno ", "plik ", "folder ", "the ", "of ", "instalator ",
                               "skrypt\r\n", "<div>", "</div>\n"};
  std::string text;
  for (unsigned char r : testsupport::PseudoRandomBytes(900)) text += words[r % 9];
  text.resize(4000);
  const struct {
    const char* name;
    std::string plain;
  } cases[] = {
      {"empty", ""},
      {"one", "x"},
      {"run", std::string(3000, 'a')},
      {"text", text},
      {"noise", testsupport::PseudoRandomBytes(2500, 106)},
      {"blocks", text.substr(0, 767) + text.substr(0, 768)},
  };
  testsupport::ShrinkOptions clears;
  clears.PruneAt = {1, 300, 1200, 2500};
  for (const auto& c : cases) {
    Write(folder, c.name, ShrinkSeed(0, c.plain, testsupport::ShrinkBytes(c.plain)));
    if (c.plain.size() > 1)
      Write(folder, std::string(c.name) + "-cleared",
            ShrinkSeed(0, c.plain, testsupport::ShrinkBytes(c.plain, clears)));
  }
  const std::string shrunk = testsupport::ShrinkBytes(text);
  Write(folder, "text-descriptor", ShrinkSeed(1, text, shrunk));
  Write(folder, "text-cut-short", ShrinkSeed(0, text, shrunk.substr(0, shrunk.size() - 40)));
  std::string damaged = testsupport::ShrinkBytes(text, clears);
  damaged[200] ^= 0x5A;
  Write(folder, "text-damaged", ShrinkSeed(0, text, damaged));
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
  ShrinkSeeds(root / "unshrink_fuzz");
  return 0;
}
