// make_seeds CORPUS_ROOT
//
// Writes the seed inputs of the fuzz targets into CORPUS_ROOT/<target>/seed-*, made with
// the writers and encoders the tests use: archives of every shape the reader handles, with
// members of every method and variant, for zip_reader_fuzz; and for each decoder's target
// members in the input layout of OneMember.h, honest ones, ones whose data runs out before
// the declared sizes, and the densest each encoder writes. Run again, it writes the same
// bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/BitWriter.h"
#include "tests/support/ImplodeEncoder.h"
#include "tests/support/ReduceWriter.h"
#include "tests/support/ShrinkEncoder.h"
#include "tests/support/ZipWriter.h"

namespace fs = std::filesystem;
using testsupport::Descriptor;
using testsupport::ZipMember;
using testsupport::ZipWriter;

namespace {

// create_directories does nothing for a folder that exists, and the stream opens in binary and
// truncates, so a second run leaves the same bytes.
void Write(const fs::path& folder, const std::string& name, const std::string& bytes) {
  fs::create_directories(folder);
  std::ofstream(folder / ("seed-" + name), std::ios::binary) << bytes;
}

// A method-8 member whose data is given already encoded, with plain passed alongside as its
// content.
ZipMember Deflated(std::string name, const std::string& plain, std::string data) {
  return ZipMember::Raw(std::move(name), 8, std::move(data), plain);
}

// Takes m by value and returns it changed, so it can sit inside an Add chain.
ZipMember WithDescriptor(ZipMember m, Descriptor d, bool zeroLocal) {
  m.DataDescriptor = d;
  m.ZeroLocalSizes = zeroLocal;
  return m;
}

void ArchiveSeeds(const fs::path& folder) {
  const std::string text = "Vorlek 2.5\r\n<html><body>okno plik folder</body></html>\r\n";
  const std::string bytes = testsupport::PseudoRandomBytes(600);
  // Folders come between files, a nested one after a file, and an empty stored file ends the
  // archive.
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
  // The local and central extra fields differ: nine given bytes locally, nine 'e' bytes centrally.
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
  // Names that climb with "..", carry a drive letter first or further in, hold a colon after a
  // name or start at a root. kept.txt is added after them, so one plain member follows the rest.
  for (const char* name : {"../x.txt", "a/../../y.txt", "p/C:../C:../ESCAPED/f.txt", "b/D:/x/f.txt",
                           "f.txt:s", "q/D:/y/", "/abs.txt", "C:/root.txt"})
    hostile.Add(ZipMember::Stored(name, "escape"));
  Write(folder, "hostile-names.zip", hostile.Add(ZipMember::Stored("kept.txt", "kept")).Build());
  ZipMember encrypted = ZipMember::Stored("secret.txt", "secret");
  // Flag bit 0 marks the member as encrypted in the zip format.
  encrypted.Flags = 1;
  ZipMember badCrc = ZipMember::Stored("bad.txt", text);
  // Flipping the low bit makes the declared CRC differ from the data's.
  badCrc.Crc ^= 1;
  ZipMember claimsLess = Deflated("long.txt", text, testsupport::DeflateStoredBlocks(text));
  // Declares 10 bytes though the stored blocks hold the whole text.
  claimsLess.UncompressedSize = 10;
  ZipWriter refused;
  refused.Add(encrypted).Add(badCrc).Add(claimsLess);
  // The same 40 pseudo-random bytes under each listed method number, each member declared as the
  // text.
  for (uint16_t method : {1, 2, 5, 6, 9, 12, 99})
    refused.Add(ZipMember::Raw("m" + std::to_string(method), method, bytes.substr(0, 40), text));
  Write(folder, "refused-members.zip", refused.Build());
  Write(folder, "empty.zip", ZipWriter().Build());
  // A directory past the 64000-byte window, read by sliding; its bulk in entry comments,
  // which the local headers do not repeat.
  ZipWriter large;
  // Worked size: 280 central entries of at least 46 fixed bytes and a 200-byte comment, with names
  // of 2 to 4 characters (1010 in all), come to at least 69890 bytes of directory, past 64000.
  for (int i = 0; i < 280; ++i) {
    ZipMember m = ZipMember::Stored("f" + std::to_string(i), "");
    m.Comment = std::string(200, 'c');
    large.Add(m);
  }
  Write(folder, "windowed-directory.zip", large.Build());
}

// Words of a small markup text, which every method finds matches in.
std::string Text(size_t size) {
  const char* const words[] = {"okno ",       "plik ",      "folder ", "the ",    "of ",
                               "instalator ", "skrypt\r\n", "<div>",   "</div>\n"};
  std::string text;
  // One word per pseudo-random byte, each at least 3 characters, so size / 3 + 1 words always pass
  // size and the resize only cuts: Text(4000) takes 1334 words, at least 4002 characters, and
  // keeps 4000.
  for (unsigned char r : testsupport::PseudoRandomBytes(size / 3 + 1)) text += words[r % 9];
  text.resize(size);
  return text;
}

struct NamedPlain {
  const char* name;
  std::string plain;
};

// One input in the layout of OneMember.h: byte 0, the declared sizes, the CRC, the data.
std::string MemberSeed(uint8_t head, uint32_t compressed, uint32_t uncompressed, uint32_t crc,
                       const std::string& data) {
  // Byte 0, then each field as 4 bytes, low byte first: the 13-byte head MemberOfInput reads. A
  // compressed size of 258 is written 02 01 00 00.
  std::string seed(1, static_cast<char>(head));
  for (uint32_t v : {compressed, uncompressed, crc})
    for (int i = 0; i < 4; ++i) seed += static_cast<char>(v >> (8 * i));
  return seed + data;
}

// kFlagDescriptor is bit 3 of byte 0 and kNoDescriptor its bit 0, which keeps the descriptor out
// even with bit 3 set.
constexpr uint8_t kFlagDescriptor = 0x08, kNoDescriptor = 0x01;
// Just below 2^31, so DeclaresSizesPast31Bits is false and such a member reaches the decoder
// instead of being refused.
constexpr uint32_t kFarBeyond = 0x7FFFFFF0;

// The member with its true sizes, followed by an end record as in an archive (a decoder may
// look a few bytes past its data); with forms, also with a data descriptor, with the sizes
// left to the descriptor, and with declared sizes far beyond the data (flag bit 3 clear, and
// set with the true uncompressed size and no descriptor), where the archive ends first.
void MemberSeeds(const fs::path& folder, const std::string& name, uint8_t head,
                 const std::string& plain, const std::string& data, bool forms = true) {
  const uint32_t packed = static_cast<uint32_t>(data.size());
  const uint32_t size = static_cast<uint32_t>(plain.size()), crc = testsupport::Crc32Of(plain);
  // A 22-byte end record, its 4-byte signature and 18 zero bytes. packed counts only data, so the
  // record lies past the declared compressed size.
  const std::string endRecord = "PK\5\6" + std::string(18, '\0');
  Write(folder, name, MemberSeed(head, packed, size, crc, data + endRecord));
  if (!forms) return;
  // Bit 3 set and bit 0 clear: MemberOfInput adds a descriptor with its signature.
  Write(folder, name + "-descriptor", MemberSeed(head | kFlagDescriptor, packed, size, crc, data));
  // A compressed size of 0 with bit 3 leaves both sizes unknown to the reader.
  Write(folder, name + "-unknown-sizes", MemberSeed(head | kFlagDescriptor, 0, 0, crc, data));
  Write(folder, name + "-beyond", MemberSeed(head, kFarBeyond, kFarBeyond, crc, data));
  // With bits 3 and 0 set, head & 0x09 is 0x09, not 0x08, so no descriptor is written; only the
  // compressed size lies far beyond.
  Write(folder, name + "-beyond-descriptor",
        MemberSeed(head | kFlagDescriptor | kNoDescriptor, kFarBeyond, size, crc, data));
}

void DeflateSeeds(const fs::path& folder) {
  const std::string text = "okno plik folder edytor skrypt tabela wiersz znacznik obraz styl";
  MemberSeeds(folder, "stored-blocks", 0, text, testsupport::DeflateStoredBlocks(text));
  MemberSeeds(folder, "fixed-codes", 0, text, testsupport::FixedCodeLiterals(text, 16));
  MemberSeeds(folder, "empty-stored", 0, "", testsupport::DeflateStoredBlocks(""));
}

void ImplodeSeeds(const fs::path& folder) {
  const std::string text = Text(4000), noise = testsupport::PseudoRandomBytes(2500, 61);
  const std::string zeros(1 << 20, '\0');
  for (int v = 0; v < 4; ++v) {
    // The variant's flags are cast to byte 0 as they are; only the text member gets the extra
    // forms.
    const uint16_t flags = testsupport::kImplodeVariants[v].Flags;
    const uint8_t head = static_cast<uint8_t>(flags);
    const std::string stem = testsupport::kImplodeVariants[v].Name;
    MemberSeeds(folder, stem + "-text", head, text, testsupport::Implode(text, flags));
    MemberSeeds(folder, stem + "-noise", head, noise, testsupport::Implode(noise, flags), false);
    MemberSeeds(folder, stem + "-one", head, "x", testsupport::Implode("x", flags), false);
    MemberSeeds(folder, stem + "-empty", head, "", testsupport::Implode("", flags), false);
    MemberSeeds(folder, stem + "-deep-trees", head, text,
                testsupport::Implode(text, flags, true, 17u + v), false);
    MemberSeeds(folder, stem + "-no-zeros", head, text, testsupport::Implode(text, flags, false),
                false);
    // As many bytes out for each byte in as the encoder makes.
    MemberSeeds(folder, stem + "-densest", head, zeros, testsupport::Implode(zeros, flags), false);
  }
}

// unshrink_fuzz
void ShrinkSeeds(const fs::path& folder) {
  const std::string text = Text(4000);
  const NamedPlain cases[] = {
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
    // c.plain == text gives the descriptor and size forms to the text case alone; the empty and
    // one-byte cases get no cleared version.
    MemberSeeds(folder, c.name, 0, c.plain, testsupport::ShrinkBytes(c.plain), c.plain == text);
    if (c.plain.size() > 1)
      MemberSeeds(folder, std::string(c.name) + "-cleared", 0, c.plain,
                  testsupport::ShrinkBytes(c.plain, clears), false);
  }
  const std::string shrunk = testsupport::ShrinkBytes(text);
  // The stream loses its last 40 bytes: packed shrinks with it while the declared uncompressed
  // size stays 4000, so the input ends before the output is complete.
  MemberSeeds(folder, "text-cut-short", 0, text, shrunk.substr(0, shrunk.size() - 40), false);
  std::string damaged = testsupport::ShrinkBytes(text, clears);
  // One byte of the pruned stream is changed, while the declared sizes and CRC stay those of text.
  damaged[200] ^= 0x5A;
  MemberSeeds(folder, "text-damaged", 0, text, damaged, false);
  // A table that fills up, is cleared while full and fills again.
  const std::string noise = testsupport::PseudoRandomBytes(20000, 3);
  testsupport::ShrinkOptions whenFull;
  whenFull.PruneWhenFullAfter = 400;
  MemberSeeds(folder, "full-table", 0, noise, testsupport::ShrinkBytes(noise), false);
  MemberSeeds(folder, "full-table-cleared", 0, noise, testsupport::ShrinkBytes(noise, whenFull),
              false);
  const std::string run(1 << 20, 'a');
  MemberSeeds(folder, "densest", 0, run, testsupport::ShrinkBytes(run), false);
}

// The order matches choiceNames in ReduceSeeds: 0 best, 1 empty, 2 full.
const testsupport::FollowerChoice kFollowerChoices[] = {testsupport::FollowerChoice::Best,
                                                        testsupport::FollowerChoice::Empty,
                                                        testsupport::FollowerChoice::Full};

// unreduce_fuzz: bits 4 and 5 of byte 0 hold the factor less 1.
void ReduceSeeds(const fs::path& folder) {
  std::string words;
  // Every seventh piece, starting with the first, is the second literal; the loop stops at the
  // first length of 20000 or more.
  for (int i = 0; words.size() < 20000; ++i) words += i % 7 ? "okno plik \x90 " : "tabela\r\n";
  const NamedPlain cases[] = {
      {"empty", ""},
      {"one", "x"},
      {"words", words.substr(0, 3000)},
      {"noise", testsupport::PseudoRandomBytes(3000)},
      {"escapes", std::string(2000, '\x90') + words},
  };
  const char* const choiceNames[] = {"best", "empty", "full"};
  const std::string zeros(1 << 20, '\0');
  for (int factor = 1; factor <= 4; ++factor) {
    // The factor less 1 goes into bits 4 and 5: factor 3 gives a head of 0x20.
    const uint8_t head = static_cast<uint8_t>((factor - 1) << 4);
    const std::string stem = "factor" + std::to_string(factor) + "-";
    for (size_t i = 0; i < std::size(cases); ++i) {
      // The choice turns with case and factor: words (i = 2) gets best at factor 1, empty at 2,
      // full at 3 and best again at 4, and only words gets the extra forms.
      const size_t choice = (i + factor) % 3;
      MemberSeeds(folder, stem + cases[i].name + "-" + choiceNames[choice], head, cases[i].plain,
                  testsupport::Reduce(cases[i].plain, factor, kFollowerChoices[choice]), i == 2);
    }
    MemberSeeds(folder, stem + "densest", head, zeros, testsupport::Reduce(zeros, factor), false);
  }
}

// zip_reader_fuzz: archives of imploded (each variant, and the four in turn), shrunk and
// reduced (each factor, each choice of follower sets) members.
void CompressedArchiveSeeds(const fs::path& folder) {
  using testsupport::ZipMember;
  const std::string text = Text(3000), noise = testsupport::PseudoRandomBytes(1500, 29);
  testsupport::ZipWriter cycle;
  for (int v = 0; v < 4; ++v) {
    const uint16_t flags = testsupport::kImplodeVariants[v].Flags;
    // deep is made with Raw, so its flags are set by hand to the variant's.
    ZipMember deep =
        ZipMember::Raw("deep.txt", 6, testsupport::Implode(text, flags, true, 5u + v), text);
    deep.Flags = flags;
    Write(folder, std::string("imploded-") + testsupport::kImplodeVariants[v].Name + ".zip",
          testsupport::ZipWriter()
              .Add(testsupport::ImplodedMember("text.txt", text, flags))
              .Add(testsupport::ImplodedMember("noise.bin", noise, flags))
              .Add(deep)
              .Build());
    // One member per variant, 1000, 1400, 1800 and 2200 bytes long, so one archive changes variant
    // from member to member.
    cycle.Add(testsupport::ImplodedMember("m" + std::to_string(v), text.substr(0, 1000 + 400 * v),
                                          flags));
  }
  Write(folder, "imploded-cycle.zip", cycle.Build());

  auto shrunk = [](std::string name, const std::string& plain,
                   const testsupport::ShrinkOptions& options) {
    return ZipMember::Raw(std::move(name), 1, testsupport::ShrinkBytes(plain, options), plain);
  };
  testsupport::ShrinkOptions clears, whenFull;
  clears.PruneAt = {1, 250, 1000, 2200};
  whenFull.PruneWhenFullAfter = 300;
  const std::string fills = testsupport::PseudoRandomBytes(16000, 41);
  Write(folder, "shrunk.zip",
        testsupport::ZipWriter()
            .Add(shrunk("text.txt", text, {}))
            .Add(shrunk("cleared.txt", text, clears))
            .Add(shrunk("full.bin", fills, {}))
            .Add(shrunk("full-cleared.bin", fills, whenFull))
            .Add(shrunk("run.txt", std::string(2000, 'a'), {}))
            .Add(shrunk("empty.txt", "", {}))
            .Build());

  for (int factor = 1; factor <= 4; ++factor) {
    testsupport::ZipWriter reduced;
    // Factors 1 to 4 become methods 2 to 5.
    const uint16_t method = static_cast<uint16_t>(factor + 1);
    // r0, r1 and r2 use the three follower choices in kFollowerChoices order.
    for (int c = 0; c < 3; ++c)
      reduced.Add(ZipMember::Raw("r" + std::to_string(c) + ".txt", method,
                                 testsupport::Reduce(text, factor, kFollowerChoices[c]), text));
    const std::string escapes = std::string(300, '\x90') + text.substr(0, 500);
    reduced.Add(
        ZipMember::Raw("escapes.txt", method, testsupport::Reduce(escapes, factor), escapes));
    Write(folder, "reduced-factor" + std::to_string(factor) + ".zip", reduced.Build());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count prints the usage and exits with 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds CORPUS_ROOT\n");
    return 2;
  }
  const fs::path root = argv[1];
  // Both archive sets go into the zip_reader_fuzz folder; their file names differ, so neither
  // overwrites the other.
  ArchiveSeeds(root / "zip_reader_fuzz");
  CompressedArchiveSeeds(root / "zip_reader_fuzz");
  DeflateSeeds(root / "inflate_fuzz");
  ImplodeSeeds(root / "explode_fuzz");
  ShrinkSeeds(root / "unshrink_fuzz");
  ReduceSeeds(root / "unreduce_fuzz");
  return 0;
}
