#include "archive/explode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "archive/DecodeTable.h"
#include "archive/decoders.h"
#include "archive/unzip.h"
#include "archive/unzip_state.h"
#include "tests/support/ImplodeEncoder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ZipWriter.h"

using namespace archive;
using testsupport::Descriptor;
using testsupport::ImplodeFlag8K;
using testsupport::ImplodeFlagLiteralTree;
using testsupport::ImplodeLimits;
using testsupport::ImplodeWriter;
using testsupport::ScratchFolder;
using testsupport::ZipMember;
using testsupport::ZipWriter;

namespace {

struct Variant {
  const char* name;
  uint16_t flags;
};
constexpr Variant kVariants[] = {{"Literal8K", ImplodeFlagLiteralTree | ImplodeFlag8K},
                                 {"Literal4K", ImplodeFlagLiteralTree},
                                 {"Plain8K", ImplodeFlag8K},
                                 {"Plain4K", 0}};
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

std::string Text(size_t n, uint32_t seed) {
  static const char* const words[] = {"okno", "plik", "folder", "edytor", "skrypt", "tabela",
                                      "the",  "of",   "and",    "<div>",  "</td>",  "width",
                                      "a",    "ł",    "żółw",   "\r\n",   "1999",   "return"};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) {
    s += words[rng() % std::size(words)];
    s += rng() % 5 ? " " : "\n";
  }
  s.resize(n);
  return s;
}

// Random stretches, runs and slowly changing tables, so every kind of symbol turns up.
std::string Binary(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) {
    const size_t len = 1 + rng() % 3000;
    switch (rng() % 3) {
      case 0: s += testsupport::PseudoRandomBytes(len, rng()); break;
      case 1: s.append(len, static_cast<char>(rng())); break;
      default:
        for (size_t i = 0, v = rng(); i < len; ++i, v += rng() % 3) s += static_cast<char>(v);
    }
  }
  s.resize(n);
  return s;
}

ZipMember Imploded(std::string data, const std::string& plain, uint16_t flags) {
  ZipMember m = ZipMember::Raw("m.bin", 6, std::move(data), plain);
  m.Flags = flags;
  return m;
}

struct Outcome {
  int result = -1;
  std::string output;  // empty when no file was left
  bool fileLeft = false;
};

// Writes a one-member archive and unpacks it with ExtractMember.
Outcome Extract(const ScratchFolder& scratch, const ZipMember& member) {
  scratch.WriteFile("t.zip", ZipWriter().Add(member).Build());
  Outcome o;
  o.result = ExtractMember("t.zip", "out.bin", 0, 0, 0, 0);
  o.fileLeft = scratch.Exists("out.bin");
  if (o.fileLeft) o.output = scratch.ReadFile("out.bin");
  std::remove("out.bin");
  return o;
}

struct MemberCase {
  const char* what;
  ZipMember member;
  int result;
};

// Each member must end with its result, and leave a file, of the plain bytes, exactly when
// that is 0.
template <size_t N>
void ExpectResults(const ScratchFolder& scratch, const MemberCase (&cases)[N],
                   const std::string& plain) {
  for (const MemberCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Extract(scratch, c.member);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.fileLeft, c.result == ExtractOk);
    if (c.result == ExtractOk) {
      EXPECT_TRUE(o.output == plain);
    }
  }
}

// Hand-made streams with the output they must give: before the first byte lie zeros.
class Stream {
 public:
  Stream(uint16_t flags, const std::vector<uint8_t>& literals, const std::vector<uint8_t>& lengths,
         const std::vector<uint8_t>& distances)
      : w(flags, literals, lengths, distances) {}
  // Every code 8 bits for literals, 6 for lengths and distances.
  explicit Stream(uint16_t flags)
      : Stream(flags, std::vector<uint8_t>(256, 8), std::vector<uint8_t>(64, 6),
               std::vector<uint8_t>(64, 6)) {}

  void Literal(uint8_t b) {
    w.Literal(b);
    expected.push_back(static_cast<char>(b));
  }
  void Literals(const std::string& s) {
    for (char c : s) Literal(static_cast<uint8_t>(c));
  }
  void Match(unsigned length, unsigned distance) {
    w.Match(length, distance);
    for (unsigned i = 0; i < length; ++i) {
      const size_t at = expected.size();
      expected.push_back(at >= distance ? expected[at - distance] : '\0');
    }
  }

  ImplodeWriter w;
  std::string expected;
};

// Sets the extraction state up as ExtractMember leaves it for a decoder, over `data`
// followed by `after` in the archive, and runs `decode`. Leftovers of an earlier member
// stand in the bit reader: the decoder must empty it itself.
Outcome RunDecoder(const ScratchFolder& scratch, const std::string& data, const std::string& after,
                   uint16_t flags, int32_t uncompressedSize, const std::function<int()>& decode,
                   int windowFill = 0) {
  scratch.WriteFile("member", data + after);
  State.OutputWindow = static_cast<uint8_t*>(std::malloc(OutputWindowSize));
  std::memset(State.OutputWindow, windowFill, OutputWindowSize);
  State.InputPos = 7;
  State.InputLast = 100;
  State.BitBuffer = 0xFFFFFFFF;
  State.BitCount = 13;
  EXPECT_EQ(State.ArchiveFile.Open("member"), 0u);
  EXPECT_EQ(rtl::os::CreateReadWrite("out", State.OutputFile), 0u);
  State.CompressedSize = static_cast<int32_t>(data.size());
  State.UncompressedSize = uncompressedSize;
  State.MemberFlags = flags;
  State.BytesRead = 0;
  State.RunningCrc = 0xFFFFFFFF;
  State.InputExhausted = false;
  State.NotifyWindow = 0;
  State.NotifyId = 0;

  Outcome o;
  o.result = decode();
  State.ArchiveFile.Close();
  rtl::os::Close(State.OutputFile);
  std::free(State.OutputWindow);
  State.OutputWindow = nullptr;
  State.AbortRequested = false;
  o.output = scratch.ReadFile("out");
  o.fileLeft = true;
  return o;
}

// ExplodeMember over member data; a few bytes behind it, so the last symbols are read the
// plain way (near the end of the input buffer) and the rest the fast way.
Outcome RunMember(const ScratchFolder& scratch, const std::string& data, uint16_t flags,
                  int32_t uncompressedSize) {
  return RunDecoder(scratch, data, "tail", flags, uncompressedSize, ExplodeMember);
}

class ExplodeVariant : public ::testing::TestWithParam<Variant> {
 protected:
  uint16_t Flags() const { return GetParam().flags; }
  ScratchFolder scratch_;
};

INSTANTIATE_TEST_SUITE_P(Variants, ExplodeVariant, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ExplodeVariant, EncodedMembersComeBackByteForByte) {
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"text", Text(20000, 1)},
      {"binary", Binary(70000, 2)},
      {"runs longer than the longest match",
       std::string(5000, 'a') + "bc" + std::string(2000, '\0')},
      // The encoder takes the zeros ahead of the data as matches before the first byte.
      {"zeros at the start", std::string(300, '\0') + "xy" + std::string(9000, '\0') + "z"},
      {"exactly one window", Text(32768, 3)},
      {"one window and a byte", Binary(32769, 4)},
      {"several windows", Text(60000, 5) + Binary(60000, 6) + Text(20000, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Extract(scratch_, testsupport::ImplodedMember("m.bin", c.data, Flags()));
    EXPECT_EQ(o.result, ExtractOk);
    EXPECT_TRUE(o.output == c.data) << o.output.size() << " bytes";
  }
}

TEST_P(ExplodeVariant, ShortestAndLongestMatchesAndDistances) {
  const ImplodeLimits limits = ImplodeLimits::Of(Flags());
  Stream s(Flags());
  s.Literals("ab");
  s.Match(6, 4);  // reaches before the first byte: a b 0 0 a b 0 0
  EXPECT_EQ(s.expected, std::string("ab\0\0ab\0\0", 8));
  s.Literal('c');
  s.Match(limits.MinLength, 1);
  s.Match(limits.MaxLength, 1);       // length code 63 with its 8 further bits all ones
  s.Match(limits.MinLength + 62, 3);  // the longest without further bits
  s.Match(limits.MinLength + 63, 2);  // code 63, further bits 0
  s.Literals(testsupport::PseudoRandomBytes(limits.MaxDistance, 3));
  s.Match(limits.MaxLength, limits.MaxDistance);
  s.Match(100, limits.MaxDistance - 1);
  s.Match(limits.MaxLength, 9);
  const Outcome o =
      RunMember(scratch_, s.w.Finish(), Flags(), static_cast<int32_t>(s.expected.size()));
  EXPECT_EQ(o.result, ExtractOk);
  EXPECT_TRUE(o.output == s.expected);
}

// Random complete trees with codes up to 16 bits and random symbols: every table depth,
// every code, matches across the window's end, both ways of reading.
TEST_P(ExplodeVariant, RandomTreesAndSymbols) {
  std::mt19937 rng(6 + Flags());
  const ImplodeLimits limits = ImplodeLimits::Of(Flags());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Stream s(Flags(), testsupport::RandomImplodeCodeLengths(256, rng()),
             testsupport::RandomImplodeCodeLengths(64, rng()),
             testsupport::RandomImplodeCodeLengths(64, rng()));
    for (int i = 0; i < 30000; ++i) {
      if (rng() % 2)
        s.Literal(static_cast<uint8_t>(rng()));
      else
        s.Match(limits.MinLength + rng() % (limits.MaxLength - limits.MinLength + 1),
                1 + rng() % (rng() % 4 ? limits.MaxDistance : 12));
    }
    const Outcome o =
        RunMember(scratch_, s.w.Finish(), Flags(), static_cast<int32_t>(s.expected.size()));
    EXPECT_EQ(o.result, ExtractOk);
    EXPECT_TRUE(o.output == s.expected);
  }
}

// The distance table's first level is 7 bits up to a compressed size of 200000 and 8 above;
// the same member data gives the same bytes with either.
TEST_P(ExplodeVariant, CompressedSizesAroundTheWiderDistanceLookup) {
  const std::string data = Text(150000, 8) + Binary(150000, 9);
  std::string packed = testsupport::Implode(data, Flags());
  ASSERT_LT(packed.size(), 200000u);
  packed.resize(200001, '\0');  // never read: the output is complete before
  for (size_t size : {200000u, 200001u}) {
    SCOPED_TRACE(size);
    const Outcome o = Extract(scratch_, Imploded(packed.substr(0, size), data, Flags()));
    EXPECT_EQ(o.result, ExtractOk);
    EXPECT_TRUE(o.output == data);
  }
}

TEST_P(ExplodeVariant, BrokenMembersLeaveNoFile) {
  const std::string data = Text(30000, 10) + Binary(30000, 11);
  const std::string packed = testsupport::Implode(data, Flags());
  auto member = [&](std::string bytes) { return Imploded(std::move(bytes), data, Flags()); };
  auto withCrc = [&](uint32_t crc) {
    ZipMember m = member(packed);
    m.Crc = crc;
    return m;
  };
  auto withDescriptor = [&](bool zeroSizes) {
    ZipMember m = member(packed);
    m.DataDescriptor = Descriptor::WithSignature;
    m.ZeroLocalSizes = zeroSizes;
    return m;
  };
  const MemberCase cases[] = {
      {"data cut in half", member(packed.substr(0, packed.size() / 2)), ExtractReadError},
      {"CRC mismatch", withCrc(testsupport::Crc32Of(data) ^ 0x100), ExtractCrcError},
      {"descriptor, sizes in the header", withDescriptor(false), ExtractOk},
      // Without a size the output does not run out at the data's end: the decoder reads on
      // through the descriptor and the directory until the archive is used up.
      {"descriptor, zero sizes in the header", withDescriptor(true), ExtractReadError},
  };
  ExpectResults(scratch_, cases, data);
  // Cut inside the lists: they are read on from the bytes behind the data and refused, or
  // taken, and then the input is found used up.
  for (size_t cut : {0u, 1u, 5u, 40u}) {
    SCOPED_TRACE(cut);
    const Outcome o = Extract(scratch_, member(packed.substr(0, cut)));
    EXPECT_TRUE(o.result == ExtractArchiveError || o.result == ExtractReadError) << o.result;
    EXPECT_FALSE(o.fileLeft);
  }
}

// A match may run past the declared size; where the local header gives the sizes, that
// output is damage: the member fails with 1 and no file is left.
TEST_P(ExplodeVariant, OutputBeyondTheDeclaredSize) {
  Stream s(Flags());
  s.Literals(Text(40000, 12));
  s.Match(20, 7);
  const std::string packed = s.w.Finish();
  const std::string& full = s.expected;
  auto declaring = [&](size_t size, Descriptor descriptor) {
    ZipMember m = Imploded(packed, full, Flags());
    m.UncompressedSize = static_cast<uint32_t>(size);
    m.DataDescriptor = descriptor;
    return m;
  };
  const MemberCase cases[] = {
      {"exact", declaring(full.size(), Descriptor::None), ExtractOk},
      {"the last match one byte over", declaring(full.size() - 1, Descriptor::None),
       ExtractCrcError},
      {"the last match 19 bytes over", declaring(full.size() - 19, Descriptor::None),
       ExtractCrcError},
      // With a descriptor the header's size is no promise: the surplus is written and
      // enters the CRC, which judges.
      {"over, with a descriptor", declaring(full.size() - 1, Descriptor::WithSignature), ExtractOk},
  };
  ExpectResults(scratch_, cases, full);
}

// Lists of the three trees: each must give every code of its tree exactly once, and the
// lengths must make a complete code.
TEST(ExplodeMember, ListsThatDoNotDescribeTheirTreeGive4) {
  ScratchFolder scratch;
  auto list = [](const std::vector<uint8_t>& lengths) {
    return testsupport::ImplodeLengthList(lengths);
  };
  auto runPassing = [](unsigned count) {
    // (count / 16 - 1) runs of 16, one of 15, one of 2: one code too many.
    std::string l(1, static_cast<char>(count / 16));
    l.append(count / 16 - 1, '\xF7');
    l += "\xE7\x17";
    return l;
  };
  auto leftOver = [&](unsigned count) {
    std::string l = list(std::vector<uint8_t>(count, 8));
    ++l[0];
    return l + '\x07';
  };
  struct Case {
    const char* what;
    std::function<std::string(unsigned)> bad;
  } cases[] = {
      {"a run passes the tree's end", runPassing},
      {"the list falls short", [&](unsigned n) { return list(std::vector<uint8_t>(n - 1, 8)); }},
      {"an entry left over", leftOver},
      {"incomplete lengths",
       [&](unsigned n) { return list(std::vector<uint8_t>(n, n == 256 ? 9 : 7)); }},
      {"over-subscribed lengths",
       [&](unsigned n) { return list(std::vector<uint8_t>(n, n == 256 ? 7 : 5)); }},
  };
  const std::string good256 = list(std::vector<uint8_t>(256, 8));
  const std::string good64 = list(std::vector<uint8_t>(64, 6));
  const std::string symbols(40, '\x5A');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint16_t flags : {ImplodeFlagLiteralTree | ImplodeFlag8K, 0}) {
      const bool literalTree = flags & ImplodeFlagLiteralTree;
      std::vector<std::string> trees;
      if (literalTree) trees.push_back(c.bad(256) + good64 + good64);
      trees.push_back((literalTree ? good256 : "") + c.bad(64) + good64);
      trees.push_back((literalTree ? good256 : "") + good64 + c.bad(64));
      for (size_t t = 0; t < trees.size(); ++t) {
        SCOPED_TRACE(t);
        for (uint32_t size : {0u, 100u}) {
          ZipMember m = Imploded(trees[t] + symbols, std::string(size, 'x'), flags);
          const Outcome o = Extract(scratch, m);
          EXPECT_EQ(o.result, ExtractArchiveError) << "size " << size;
          EXPECT_FALSE(o.fileLeft);
        }
      }
    }
  }
  // With good lists an empty member reads them, decodes nothing and is done.
  const Outcome o =
      Extract(scratch, Imploded(good256 + good64 + good64, "", ImplodeFlagLiteralTree));
  EXPECT_EQ(o.result, ExtractOk);
  EXPECT_TRUE(o.fileLeft);
  EXPECT_EQ(o.output, "");
}

TEST(ReadImplodeTree, RunsFillTheLengthsInCodeOrder) {
  ScratchFolder scratch;
  // 3 codes of 2 bits, 1 of 16, then 60 of 7; a run of 16 codes is the most an entry holds.
  const std::string list = "\x05\x21\x0F\xF6\xF6\xF6\xB6";
  std::vector<uint16_t> lengths(64, 0);
  int result = -1;
  RunDecoder(scratch, list, "", 0, 0, [&] {
    State.InputPos = 0;
    State.InputLast = -1;
    result = ReadImplodeTree(lengths.data(), 64);
    return 0;
  });
  EXPECT_EQ(result, 0);
  std::vector<uint16_t> expected(64, 7);
  expected[0] = expected[1] = expected[2] = 2;
  expected[3] = 16;
  EXPECT_EQ(lengths, expected);
}

// How a decoding loop is run by itself.
struct Setting {
  std::string after = "tail";  // the bytes behind the stream
  int windowFill = 0;          // what the window holds at the start
  bool abort = false;          // an abort requested before the loop starts
};

// The decoding loops called directly, as ExplodeMember calls them once the lists are read.
class ExplodeLoop : public ::testing::Test {
 protected:
  struct Tables {
    TDecodeEntry* literal = nullptr;
    TDecodeEntry* length = nullptr;
    TDecodeEntry* distance = nullptr;
    int32_t literalBits = 9, lengthBits = 7, distanceBits = 7;
    ~Tables() {
      FreeDecodeTables(literal);
      FreeDecodeTables(length);
      FreeDecodeTables(distance);
    }
  };

  static int Build(const std::vector<uint8_t>& lengths, uint16_t simple, const uint16_t* bases,
                   TDecodeEntry*& table, int32_t& bits) {
    static const std::vector<uint16_t> extra = [] {
      std::vector<uint16_t> e(64, 0);
      e[63] = 8;
      return e;
    }();
    const std::vector<uint16_t> l(lengths.begin(), lengths.end());
    return BuildDecodeTable(l.data(), static_cast<uint16_t>(l.size()), simple, bases,
                            bases ? extra.data() : nullptr, table, bits);
  }

  // Runs the loop for flags over the stream alone (only the bits, no lists).
  Outcome Loop(uint16_t flags, const Tables& t, const std::string& stream, int32_t size,
               const Setting& setting = {}) {
    return RunDecoder(
        scratch_, stream, setting.after, flags, size,
        [&] {
          State.InputPos = 0;
          State.InputLast = -1;
          State.AbortRequested = setting.abort;
          switch (flags) {
            case ImplodeFlagLiteralTree | ImplodeFlag8K:
              return ExplodeLiteral8K(t.literal, t.length, t.distance, t.literalBits, t.lengthBits,
                                      t.distanceBits);
            case ImplodeFlagLiteralTree:
              return ExplodeLiteral4K(t.literal, t.length, t.distance, t.literalBits, t.lengthBits,
                                      t.distanceBits);
            case ImplodeFlag8K:
              return ExplodePlain8K(t.length, t.distance, t.lengthBits, t.distanceBits);
            default: return ExplodePlain4K(t.length, t.distance, t.lengthBits, t.distanceBits);
          }
        },
        setting.windowFill);
  }

  // Complete tables for flags: literals 8 bits, lengths and distances 6.
  static void Balanced(uint16_t flags, Tables& t) {
    static uint16_t bases[2][2][64];  // [literal tree][8K], lengths; distances
    const ImplodeLimits limits = ImplodeLimits::Of(flags);
    uint16_t* lengthBases = bases[0][limits.MinLength - 2];
    uint16_t* distanceBases = bases[1][limits.LowDistanceBits - 6];
    for (uint16_t c = 0; c < 64; ++c) {
      lengthBases[c] = static_cast<uint16_t>(c + limits.MinLength);
      distanceBases[c] = static_cast<uint16_t>((c << limits.LowDistanceBits) + 1);
    }
    ASSERT_EQ(Build(std::vector<uint8_t>(256, 8), 256, nullptr, t.literal, t.literalBits),
              TableComplete);
    ASSERT_EQ(Build(std::vector<uint8_t>(64, 6), 0, lengthBases, t.length, t.lengthBits),
              TableComplete);
    ASSERT_EQ(Build(std::vector<uint8_t>(64, 6), 0, distanceBases, t.distance, t.distanceBits),
              TableComplete);
  }

  ScratchFolder scratch_;
};

// An incomplete tree's missing codes decode as invalid entries: the loop stops at the first
// one with 4, and what the window holds since its last flush is not written.
TEST_F(ExplodeLoop, AnInvalidCodeEndsTheLoopUnflushed) {
  static uint16_t lengthBases[64], distanceBases8K[64], distanceBases4K[64];
  for (uint16_t c = 0; c < 64; ++c) {
    lengthBases[c] = static_cast<uint16_t>(c + 3);
    distanceBases8K[c] = static_cast<uint16_t>(c * 128 + 1);
    distanceBases4K[c] = static_cast<uint16_t>(c * 64 + 1);
  }
  // Complete trees, and incomplete ones whose first missing code the writer sends as the
  // code of one symbol more: one 7-bit filler at the first level of a length or distance
  // table; five 10-bit fillers in a sub-table of the literal table.
  const std::vector<uint8_t> literals(256, 8), others(64, 6);
  std::vector<uint8_t> gappedLiterals(254, 8), gappedOthers(63, 6);
  gappedLiterals.push_back(9);
  gappedLiterals.push_back(10);
  gappedOthers.push_back(7);
  std::vector<uint8_t> withMissingLiteral = gappedLiterals, withMissingOther = gappedOthers;
  withMissingLiteral.push_back(10);
  withMissingOther.push_back(7);

  for (const Variant& v : kVariants) {
    const bool literalTree = v.flags & ImplodeFlagLiteralTree;
    for (int gap = literalTree ? 0 : 1; gap < 3; ++gap) {  // the tree with the gap
      for (size_t before : {3u, 40000u}) {                 // literals before the invalid code
        SCOPED_TRACE(testing::Message() << v.name << " tree " << gap << " after " << before);
        Tables t;
        const uint16_t* distanceBases =
            (v.flags & ImplodeFlag8K) ? distanceBases8K : distanceBases4K;
        ASSERT_EQ(
            Build(gap == 0 ? gappedLiterals : literals, 256, nullptr, t.literal, t.literalBits),
            gap == 0 ? TableIncomplete : TableComplete);
        ASSERT_EQ(Build(gap == 1 ? gappedOthers : others, 0, lengthBases, t.length, t.lengthBits),
                  gap == 1 ? TableIncomplete : TableComplete);
        ASSERT_EQ(
            Build(gap == 2 ? gappedOthers : others, 0, distanceBases, t.distance, t.distanceBits),
            gap == 2 ? TableIncomplete : TableComplete);
        for (bool alone : {true, false}) {
          // Alone, the stream's last bytes are read the plain way; followed by more, the
          // invalid code is met the fast way.
          ImplodeWriter w(v.flags, gap == 0 ? withMissingLiteral : literals,
                          gap == 1 ? withMissingOther : others,
                          gap == 2 ? withMissingOther : others);
          for (size_t i = 0; i < before; ++i) w.Literal(static_cast<uint8_t>('a' + i % 26));
          if (gap == 0) {
            w.Bits().Bits(1, 1);
            w.Code(0, 256);
          } else {
            w.Bits().Bits(0, 1);
            w.Bits().Bits(0, ImplodeLimits::Of(v.flags).LowDistanceBits);
            w.Code(2, gap == 2 ? 64 : 1);
            if (gap == 1) w.Code(1, 64);
          }
          for (int i = 0; i < (alone ? 0 : 20); ++i) w.Literal('z');
          Setting setting;
          if (alone) setting.after = "";
          const Outcome o = Loop(v.flags, t, w.Bits().Finish(), 1000000, setting);
          EXPECT_EQ(o.result, ExtractArchiveError) << alone;
          EXPECT_EQ(o.output.size(), before >= 32768 ? 32768u : 0u) << alone;
        }
      }
    }
  }
}

// Before the first byte of output lie zeros, whatever the window holds there.
TEST_F(ExplodeLoop, MatchesBeforeTheFirstByteGiveZerosOfTheirOwn) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    Tables t;
    Balanced(v.flags, t);
    const ImplodeLimits limits = ImplodeLimits::Of(v.flags);
    Stream s(v.flags);
    s.Literals("ab");
    s.Match(6, 4);
    s.Match(limits.MaxLength, limits.MaxDistance);
    Setting dirty;
    dirty.windowFill = 0xA5;
    const Outcome o =
        Loop(v.flags, t, s.w.Bits().Finish(), static_cast<int32_t>(s.expected.size()), dirty);
    EXPECT_EQ(o.result, ExtractOk);
    EXPECT_TRUE(o.output == s.expected);
  }
}

TEST_F(ExplodeLoop, AnAbortSeenBeforeASymbolEndsWith5Unflushed) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    Tables t;
    Balanced(v.flags, t);
    Stream s(v.flags);
    s.Literals(std::string(100, 'q'));
    Setting aborted;
    aborted.abort = true;
    const Outcome o = Loop(v.flags, t, s.w.Bits().Finish(), 100, aborted);
    EXPECT_EQ(o.result, ExtractUserAbort);
    EXPECT_EQ(o.output, "");
  }
}

}  // namespace
