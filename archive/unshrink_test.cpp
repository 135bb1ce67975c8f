#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/unzip.h"
#include "archive/unzip_state.h"
#include "tests/support/BitWriter.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShrinkEncoder.h"
#include "tests/support/ZipWriter.h"

using namespace archive;
using testsupport::BitWriter;
using testsupport::Descriptor;
using testsupport::ScratchFolder;
using testsupport::ShrinkBytes;
using testsupport::ShrinkOptions;
using testsupport::ShrinkStats;
using testsupport::ZipLayout;
using testsupport::ZipMember;
using testsupport::ZipWriter;

namespace {

// Text of a small vocabulary with long repeats: strings grow long, the table fills slowly.
std::string Text(size_t size, uint32_t seed = 1) {
  static const char* const words[] = {"okno ",       "plik ",      "folder ",
                                      "the ",        "of ",        "and ",
                                      "instalator ", "skrypt\r\n", "<div class=\"a\">",
                                      "</div>\n",    "Vorlek ",    "2.5 ",
                                      "dokument ",   "tabela ",    "wiersz "};
  std::string out;
  while (out.size() < size) {
    seed = seed * 1103515245u + 12345u;
    out += words[(seed >> 16) % (sizeof words / sizeof words[0])];
  }
  out.resize(size);
  return out;
}

ZipMember Shrunk(std::string stream, const std::string& plain) {
  return ZipMember::Raw("m", 1, std::move(stream), plain);
}

struct Outcome {
  int result = -1;
  bool exists = false;
  std::string output;
};

// Codes written by hand, each in the width the reader expects at that point.
class Codes {
 public:
  Codes& Code(uint32_t code) {
    w_.Bits(code, width_);
    return *this;
  }
  Codes& Widen() {
    Code(256).Code(1);
    ++width_;
    return *this;
  }
  Codes& Prune() { return Code(256).Code(2); }
  std::string Bytes() { return w_.Finish(); }

 private:
  BitWriter w_;
  unsigned width_ = 9;
};

class Unshrink : public ::testing::Test {
 protected:
  Outcome Extract(const ZipMember& member, const std::string& after = "") {
    ZipLayout layout;
    std::string bytes = ZipWriter().Add(member).Build(&layout);
    scratch_.WriteFile("t.zip", bytes + after);
    Outcome o;
    o.result = ExtractMember("t.zip", "out.bin", 0, layout.LocalOffsets[0], 0, 0);
    o.exists = scratch_.Exists("out.bin");
    if (o.exists) o.output = scratch_.ReadFile("out.bin");
    std::filesystem::remove("out.bin");
    return o;
  }

  // The member must come out exactly.
  void ExpectRoundTrip(const std::string& plain, const ShrinkOptions& options = {},
                       ShrinkStats* stats = nullptr) {
    const Outcome o = Extract(Shrunk(ShrinkBytes(plain, options, stats), plain));
    EXPECT_EQ(o.result, ExtractOk);
    EXPECT_TRUE(o.exists);
    EXPECT_EQ(o.output.size(), plain.size());
    EXPECT_TRUE(o.output == plain);
  }

  ScratchFolder scratch_;
};

TEST_F(Unshrink, RoundTrips) {
  struct Case {
    const char* what;
    std::string data;
    ShrinkOptions options;
    bool (*covers)(const ShrinkStats&);
  } cases[] = {
      {"empty", "", {}, [](const ShrinkStats& s) { return s.Codes == 0; }},
      {"one byte", "x", {}, [](const ShrinkStats& s) { return s.Codes == 1; }},
      {"text", Text(20000), {}, [](const ShrinkStats& s) { return s.LongestString > 10; }},
      {"binary",
       testsupport::PseudoRandomBytes(5000),
       {},
       [](const ShrinkStats& s) { return s.Widenings == 4 && s.CodesWhileFull == 0; }},
      // Incompressible bytes fill the table after some 8000 codes; the rest is sent with it
      // full, in 13 bits.
      {"table full and going on",
       testsupport::PseudoRandomBytes(100000),
       {},
       [](const ShrinkStats& s) { return s.CodesWhileFull > 50000 && s.Widenings == 4; }},
      {"partial clears at several points",
       Text(300000, 2),
       {{1, 700, 20000, 20001, 150000}, -1},
       [](const ShrinkStats& s) { return s.Prunes == 5; }},
      {"partial clears whenever the table is full",
       testsupport::PseudoRandomBytes(60000) + Text(200000, 3) +
           testsupport::PseudoRandomBytes(60000),
       {{}, 0},
       [](const ShrinkStats& s) { return s.Prunes >= 5; }},
      {"partial clears after the table was full for a while",
       Text(400000, 4) + testsupport::PseudoRandomBytes(80000),
       {{}, 3000},
       [](const ShrinkStats& s) { return s.Prunes >= 2 && s.CodesWhileFull >= 6000; }},
      // A run: every string is the one before and its own first byte, sent by the code it
      // defines.
      {"codes defined by their own step",
       std::string(300000, 'a'),
       {},
       [](const ShrinkStats& s) { return s.SelfDefining + 2 == s.Codes && s.LongestString > 700; }},
      {"runs after partial clears",
       Text(3000) + std::string(100000, 'z') + Text(3000),
       {{1000, 3100, 4000, 50000}, -1},
       [](const ShrinkStats& s) { return s.Prunes == 4 && s.SelfDefining > 100; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShrinkStats stats;
    ExpectRoundTrip(c.data, c.options, &stats);
    EXPECT_TRUE(c.covers(stats)) << "codes " << stats.Codes << ", self-defining "
                                 << stats.SelfDefining << ", while full " << stats.CodesWhileFull
                                 << ", prunes " << stats.Prunes << ", widenings " << stats.Widenings
                                 << ", longest " << stats.LongestString;
  }
}

// The output block holds 767 bytes; it is written when full and at the end.
TEST_F(Unshrink, OutputBlockBoundaries) {
  for (size_t size : {766u, 767u, 768u, 1533u, 1534u, 1535u, 32767u, 32768u, 32769u}) {
    SCOPED_TRACE(size);
    ExpectRoundTrip(Text(size, static_cast<uint32_t>(size)));
    ExpectRoundTrip(std::string(size, '\0'));
  }
}

// The longest strings a table can hold: one chain through every code.
TEST_F(Unshrink, StringsAsLongAsTheTableAllows) {
  const size_t chain = 8191 - 255;  // bytes of the string of code 8191, the last one sent
  ShrinkStats stats;
  ExpectRoundTrip(std::string(chain * (chain + 1) / 2 + 5000, '\x7f'), {}, &stats);
  EXPECT_EQ(stats.LongestString, chain);
}

TEST_F(Unshrink, HandMadeStreams) {
  struct Case {
    const char* what;
    std::string stream;
    std::string plain;  // the CRC and size are this one's
    int result;
    std::string output;  // when the member unpacks
  } cases[] = {
      {"one code in two bytes", Codes().Code('x').Bytes(), "x", ExtractOk, "x"},
      // Code 257 arrives while it is still free: the previous string and its first byte.
      {"x 257 x", Codes().Code('x').Code(257).Code('x').Bytes(), "xxxx", ExtractOk, "xxxx"},
      // At width 13 the highest code that can be sent: free, so decoded as the free head.
      {"four width increases reach 13",
       Codes()
           .Code('a')
           .Widen()
           .Widen()
           .Widen()
           .Widen()
           .Code('b')
           .Code(8191)
           .Code('c')
           .Code(257)
           .Bytes(),
       "abbbcab", ExtractOk, "abbbcab"},
      {"a fifth width increase",
       Codes().Code('a').Widen().Widen().Widen().Widen().Widen().Code('b').Bytes(), "ab",
       ExtractArchiveError, ""},
      {"sub-code 0", Codes().Code('a').Code(256).Code(0).Code('b').Bytes(), "ab",
       ExtractArchiveError, ""},
      {"sub-code 3", Codes().Code('a').Code(256).Code(3).Code('b').Bytes(), "ab",
       ExtractArchiveError, ""},
      {"sub-code 511", Codes().Code('a').Code(256).Code(511).Bytes(), "a", ExtractArchiveError, ""},
      // Nothing is defined yet: the free list stays, the next code defined is 257.
      {"a partial clear before any code", Codes().Code('x').Prune().Code('y').Code(257).Bytes(),
       "xyxy", ExtractOk, "xyxy"},
      // The first code is taken as a literal whatever it holds: its low 8 bits.
      {"a first code above 255", Codes().Code(0x141).Code('B').Bytes(), "AB", ExtractOk, "AB"},
      // Code 300 is free but not the free head: decoded as the free head would be.
      {"a free code other than the free head", Codes().Code('a').Code(300).Code('b').Bytes(),
       "aaab", ExtractOk, "aaab"},
      {"the same, judged by the CRC", Codes().Code('a').Code(300).Code('b').Bytes(), "a?b",
       ExtractCrcError, ""},
      // 258 is defined while 258 is the previous code: its string leads back to itself.
      {"a code that is its own prefix", Codes().Code('a').Code(258).Code('b').Code(258).Bytes(),
       "aaab", ExtractArchiveError, ""},
      // 257 is defined from the previous code 258, then 258 from 257: a loop of two.
      {"two codes that are each other's prefix",
       Codes().Code(258).Code(257).Code('c').Code(257).Bytes(), "", ExtractArchiveError, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZipMember m = Shrunk(c.stream, c.plain);
    const Outcome o = Extract(m);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.exists, c.result == ExtractOk);
    if (c.result == ExtractOk) {
      EXPECT_EQ(o.output, c.output);
    }
  }
}

// A partial clear when a code in use has a free code for its prefix, as a damaged stream
// can leave it: the free code stays on the free list, and the codes after it are defined
// where they belong.
TEST_F(Unshrink, APartialClearLeavesFreeCodesOnTheFreeList) {
  Codes codes;
  // 257 := a a; 300 stays free but becomes the prefix of 258 := 300 b.
  codes.Code('a').Code(300).Code('b');
  std::string plain = "aaab";
  // Frees 257 and 258, which are nobody's prefix.
  codes.Prune();
  // Defines 257, 258, ... 301 from the literals: 300 in its turn, then 301.
  for (int i = 0; i < 45; ++i) {
    codes.Code('c' + i % 3);
    plain += static_cast<char>('c' + i % 3);
  }
  // 300 := the 43rd and 44th literal, 301 := the 44th and 45th.
  codes.Code(300).Code(301);
  plain += plain.substr(4 + 42, 2) + plain.substr(4 + 43, 2);
  const Outcome o = Extract(Shrunk(codes.Bytes(), plain));
  EXPECT_EQ(o.result, ExtractOk);
  EXPECT_EQ(o.output, plain);
}

// A full table cleared: every code that is nobody's prefix is freed, and the freed codes
// are defined again in increasing order until the table is full once more. The table ends
// at 8191, the highest code 13 bits can send: nothing is defined from the code sent last
// before it filled, so that code is freed like any other that nobody extends.
TEST_F(Unshrink, APartialClearOfAFullTable) {
  Codes codes;
  std::string plain;
  std::vector<std::string> strings(8192);  // what each code stands for
  std::string previous;                    // the string of the code sent last
  auto send = [&](int code, const std::string& string) {
    codes.Code(static_cast<uint32_t>(code));
    plain += string;
    previous = string;
  };
  auto literal = [&](int b) { send(b, std::string(1, static_cast<char>(b))); };
  auto letter = [](int i) { return 'A' + i % 53; };
  // The first literal, then 7935 codes that define 257 to 8191, from literal pairs but for
  // two: code 300 sent as the 100th, so that 357 extends it, and 1000 sent as the last.
  literal(letter(0));
  for (int i = 1; i <= 7935; ++i) {
    const int code = i == 100 ? 300 : i == 7935 ? 1000 : letter(i);
    const std::string string = code > 256 ? strings[code] : std::string(1, static_cast<char>(code));
    strings[256 + i] = previous + string[0];
    if (code == 1000) codes.Widen();
    send(code, string);
  }
  ASSERT_EQ(strings[357], strings[300] + static_cast<char>(letter(101)));
  // Full: further codes define nothing, every code keeps its string.
  literal('!');
  codes.Widen().Widen().Widen();
  for (int code : {257, 300, 356, 357, 1000, 4000, 8191}) send(code, strings[code]);
  literal('!');  // the previous code outlives the clear
  // The clear frees everything but 300; the literals that follow define 257 to 299, then
  // 301 onward (1000 among them), and once 8191 is defined again nothing more.
  codes.Prune();
  std::vector<int> order;
  for (int c = 257; c <= 8191; ++c)
    if (c != 300) order.push_back(c);
  for (size_t i = 0; i < order.size() + 5; ++i) {
    const int b = letter(static_cast<int>(i) * 7);
    if (i < order.size()) strings[order[i]] = previous + static_cast<char>(b);
    literal(b);
  }
  for (int code : {257, 299, 300, 301, 302, 1000, 8191}) send(code, strings[code]);
  const Outcome o = Extract(Shrunk(codes.Bytes(), plain));
  EXPECT_EQ(o.result, ExtractOk);
  EXPECT_TRUE(o.output == plain);
}

// A second clear while codes freed by the first are still free: a code in use above the
// free head that nobody extends any more is freed too, and defined again in its turn.
TEST_F(Unshrink, APartialClearFreesCodesAboveTheFreeHead) {
  Codes codes;
  for (char c : std::string("abcdefg")) codes.Code(static_cast<uint8_t>(c));  // 257..262
  codes.Code(262).Code('h');  // 263 := g f, 264 := fg h: 262 is a prefix
  codes.Prune();              // frees 257..261, 263, 264
  codes.Code('i');            // 257 := h i
  codes.Prune();              // frees 257, and 262, which nobody extends now
  for (char c : std::string("jklmnop")) codes.Code(static_cast<uint8_t>(c));  // 257..263
  codes.Code(262).Code('z');                                                  // 262 := n o
  const std::string plain =
      "abcdefg"
      "fg"
      "h"
      "i"
      "jklmnop"
      "no"
      "z";
  const Outcome o = Extract(Shrunk(codes.Bytes(), plain));
  EXPECT_EQ(o.result, ExtractOk);
  EXPECT_EQ(o.output, plain);
}

// A member with a data descriptor behind it: however its data ends against the 2048-byte
// blocks the input is read in, the descriptor's CRC is read from just behind the data.
TEST_F(Unshrink, DescriptorBehindTheDataAtEveryBlockBoundary) {
  for (int blocks : {1, 2}) {
    for (int before = 8; before >= -9; --before) {
      const int size = blocks * InputBufferSize - before;  // compressed bytes
      SCOPED_TRACE(size);
      // a literals in 9 bits, a width increase, b literals in 10 bits: the data's last byte
      // holds fewer spare bits than a code.
      int b = 0;
      while ((8 * size - 18 - 10 * b) % 9 == 8) ++b;
      const int a = (8 * size - 18 - 10 * b) / 9;
      Codes codes;
      std::string plain;
      for (int i = 0; i < a + b; ++i) {
        if (i == a) codes.Widen();
        plain += static_cast<char>('A' + i % 53);
        codes.Code(static_cast<uint8_t>(plain.back()));
      }
      if (b == 0) codes.Widen();  // the last codes sent
      const std::string stream = codes.Bytes();
      ASSERT_EQ(stream.size(), static_cast<size_t>(size));
      ZipMember m = Shrunk(stream, plain);
      m.DataDescriptor = Descriptor::WithSignature;
      const Outcome o = Extract(m);
      EXPECT_EQ(o.result, ExtractOk);
      EXPECT_TRUE(o.output == plain);
    }
  }
}

TEST_F(Unshrink, MembersThatFail) {
  const std::string plain = Text(50000, 9);
  const std::string stream = ShrinkBytes(plain);
  auto member = [&] { return Shrunk(stream, plain); };
  auto with = [&](auto change) {
    ZipMember m = member();
    change(m);
    return m;
  };
  struct Case {
    const char* what;
    ZipMember member;
    int result;
  } cases[] = {
      // Its end would be known only from the compressed size.
      {"sizes in a data descriptor", with([](ZipMember& m) {
         m.DataDescriptor = Descriptor::WithSignature;
         m.ZeroLocalSizes = true;
       }),
       ExtractUnsupported},
      {"a CRC mismatch", with([](ZipMember& m) { m.Crc ^= 0x100; }), ExtractCrcError},
      {"one byte more than declared", with([](ZipMember& m) { --m.UncompressedSize; }),
       ExtractCrcError},
      {"a block more than declared", with([](ZipMember& m) { m.UncompressedSize -= 767; }),
       ExtractCrcError},
      {"declared empty", with([](ZipMember& m) { m.UncompressedSize = 0; }), ExtractCrcError},
      // The last code is left out of the budget.
      {"one byte short", with([&](ZipMember& m) { --m.CompressedSize; }), ExtractCrcError},
      {"a damaged code", with([&](ZipMember& m) { m.Data[1000] ^= 0x10; }), -1},
      // The data runs on into the central directory, then the end of the archive: decoded
      // until the budget is spent or the output passes the declared size.
      {"a compressed size beyond the archive",
       with([&](ZipMember& m) { m.CompressedSize += 5000; }), -1},
      // 2^29 bytes more: cut to 32 bits, the count of bits would be the data's own. It is not
      // cut, so the member reads on past its data.
      {"a compressed size 2^29 bytes too large",
       with([&](ZipMember& m) { m.CompressedSize += 0x20000000; }), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Extract(c.member);
    if (c.result >= 0) {
      EXPECT_EQ(o.result, c.result);
    } else {
      EXPECT_TRUE(o.result == ExtractCrcError || o.result == ExtractArchiveError) << o.result;
    }
    EXPECT_FALSE(o.exists);
  }
}

TEST_F(Unshrink, TheBitBudgetOrTheEndOfTheInputEndsTheMember) {
  // Three codes, 27 bits in 4 bytes: the five bits left, all ones, are not read as a code,
  // nor are the bytes behind the data.
  std::string stream = Codes().Code('a').Code('b').Code('c').Bytes();
  ASSERT_EQ(stream.size(), 4u);
  stream[3] = static_cast<char>(static_cast<uint8_t>(stream[3]) | 0xF8);
  EXPECT_EQ(Extract(Shrunk(stream, "abc"), std::string(3000, '\xff')).output, "abc");
  // A member whose data is cut off in the archive ends when the input does.
  const std::string plain = Text(40000, 5);
  ZipLayout layout;
  std::string bytes = ZipWriter().Add(Shrunk(ShrinkBytes(plain), plain)).Build(&layout);
  scratch_.WriteFile("t.zip", bytes.substr(0, bytes.size() / 2));
  EXPECT_EQ(ExtractMember("t.zip", "out.bin", 0, 0, 0, 0), ExtractReadError);
  EXPECT_FALSE(scratch_.Exists("out.bin"));
  // Sizes given in the header and a descriptor behind the data: decoded to the budget,
  // then the descriptor's CRC is read.
  ZipMember m = Shrunk(ShrinkBytes(plain), plain);
  m.DataDescriptor = Descriptor::WithSignature;
  const Outcome o = Extract(m);
  EXPECT_EQ(o.result, ExtractOk);
  EXPECT_TRUE(o.output == plain);
  // Too short for one code: nothing.
  EXPECT_EQ(Extract(Shrunk("\x41", "")).result, ExtractOk);
  // A size the signed state cannot hold never reaches the decoder.
  ZipMember negative = Shrunk(ShrinkBytes("x"), "");
  negative.CompressedSize = 0x80000000u;
  EXPECT_EQ(Extract(negative).result, ExtractUnsupported);
}

// An archive of 8 KB whose one member claims 2 GB of compressed data: five codes and 8000
// zero bytes (literal zeros), then the end of the file. Read to the claimed size, the
// input served again would be decoded for gigabytes; the member ends with the input, and
// with its true sizes the same data unpacks.
TEST_F(Unshrink, AMemberThatOutrunsItsInputEndsWithIt) {
  const std::string data =
      Codes().Code(65).Code(65).Code(257).Code(258).Code(259).Bytes() + std::string(8000, '\0');
  ASSERT_EQ(data.size(), 8006u);
  // 257 = AA, 258 = AA, 259 = AAA; then 9-bit zero codes in the last 3 bits of the codes'
  // bytes and the 8000 zero bytes.
  const std::string plain = std::string(9, 'A') + std::string((3 + 8000 * 8) / 9, '\0');
  auto member = [&](uint16_t flags, uint32_t compressed, uint32_t uncompressed,
                    Descriptor descriptor = Descriptor::None) {
    ZipMember m = Shrunk(data, plain);
    m.Flags = flags;
    m.CompressedSize = compressed;
    m.UncompressedSize = uncompressed;
    m.DataDescriptor = descriptor;
    return m;
  };
  struct Case {
    const char* what;
    ZipMember member;
    int result;
  } cases[] = {
      {"sizes in a descriptor, the compressed one given", member(8, 0x7FFFFFF0, 16),
       ExtractReadError},
      {"both sizes in the header", member(0, 0x7FFFFFF0, 0x7FFFFFF0), ExtractReadError},
      {"true sizes", member(0, 8006, static_cast<uint32_t>(plain.size())), ExtractOk},
      {"true sizes, a descriptor behind",
       member(0, 8006, static_cast<uint32_t>(plain.size()), Descriptor::WithSignature), ExtractOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZipLayout layout;
    const std::string bytes = ZipWriter().Add(c.member).Build(&layout);
    scratch_.WriteFile("t.zip", bytes.substr(0, layout.DirectoryOffset));  // the file ends
    EXPECT_EQ(ExtractMember("t.zip", "out.bin", 0, 0, 0, 0), c.result);
    if (c.result == ExtractOk) {
      EXPECT_TRUE(scratch_.ReadFile("out.bin") == plain);
      std::filesystem::remove("out.bin");
    } else {
      EXPECT_FALSE(scratch_.Exists("out.bin"));
      // What the data holds, and at most one string more from the bytes served again.
      EXPECT_LE(State.BytesWritten, static_cast<int64_t>(plain.size()) + 8192);
    }
  }
}

}  // namespace
