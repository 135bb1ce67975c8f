#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "archive/decoders.h"
#include "archive/unzip_state.h"
#include "tests/support/BitWriter.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ZipWriter.h"

using namespace archive;
using testsupport::BitWriter;
using testsupport::Descriptor;
using testsupport::ZipMember;

namespace {

constexpr unsigned kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr unsigned kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr unsigned kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,   25,
                                        33,   49,   65,   97,   129,  193,   257,   385,   513,  769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr unsigned kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A prefix code given by its lengths, with the canonical codes of RFC 1951.
struct Code {
  std::vector<uint16_t> lengths;
  std::vector<uint32_t> codes;

  explicit Code(std::vector<uint16_t> l) : lengths(std::move(l)), codes(lengths.size()) {
    unsigned count[17] = {}, next[17] = {};
    for (auto n : lengths) ++count[n];
    count[0] = 0;
    for (unsigned k = 1, c = 0; k <= 16; ++k) next[k] = c = (c + count[k - 1]) << 1;
    for (size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s]) codes[s] = next[lengths[s]]++;
  }
  void Put(BitWriter& w, unsigned symbol) const {
    ASSERT_NE(lengths.at(symbol), 0) << "symbol " << symbol << " has no code";
    w.Code(codes[symbol], lengths[symbol]);
  }
};

Code FixedLiterals() {
  std::vector<uint16_t> l(288);
  for (unsigned s = 0; s < 288; ++s) l[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  return Code(l);
}
Code FixedDistances() { return Code(std::vector<uint16_t>(32, 5)); }

// The code-length code the tests send their lengths with: 0..12 in 4 bits, the rest in 5.
Code DefaultCodeLengthCode() {
  std::vector<uint16_t> l(19, 5);
  for (int s = 0; s <= 12; ++s) l[s] = 4;
  return Code(l);
}

// Writes deflate blocks symbol by symbol, and keeps the output they must give.
class Stream {
 public:
  BitWriter w;
  std::string expected;

  void Header(bool last, unsigned type) {
    w.Bits(last, 1);
    w.Bits(type, 2);
  }
  void Stored(bool last, const std::string& bytes) {
    Header(last, 0);
    w.Align();
    w.Bits(static_cast<uint32_t>(bytes.size()), 16);
    w.Bits(static_cast<uint32_t>(~bytes.size()) & 0xFFFF, 16);
    w.Bytes(bytes);
    expected += bytes;
  }
  // A dynamic block header; the code-length code is sent with the lengths of `cl`, and each
  // entry of `ops` is a code-length symbol with its extra bits.
  void DynamicHeader(bool last, unsigned nl, unsigned nd, const Code& cl,
                     const std::vector<std::pair<unsigned, unsigned>>& ops, unsigned nc = 19) {
    Header(last, 2);
    w.Bits(nl - 257, 5);
    w.Bits(nd - 1, 5);
    w.Bits(nc - 4, 4);
    for (unsigned i = 0; i < nc; ++i) w.Bits(cl.lengths[kCodeLengthOrder[i]], 3);
    for (auto [symbol, extra] : ops) {
      cl.Put(w, symbol);
      if (symbol == 16) w.Bits(extra, 2);
      if (symbol == 17) w.Bits(extra, 3);
      if (symbol == 18) w.Bits(extra, 7);
    }
  }
  // Sends the literal/length and distance codes one length at a time.
  void Dynamic(bool last, const Code& literals, const Code& distances) {
    std::vector<std::pair<unsigned, unsigned>> ops;
    for (auto l : literals.lengths) ops.push_back({l, 0});
    for (auto l : distances.lengths) ops.push_back({l, 0});
    DynamicHeader(last, static_cast<unsigned>(literals.lengths.size()),
                  static_cast<unsigned>(distances.lengths.size()), DefaultCodeLengthCode(), ops);
  }

  void Literal(const Code& lit, uint8_t b) {
    lit.Put(w, b);
    expected.push_back(static_cast<char>(b));
  }
  void Literals(const Code& lit, const std::string& s) {
    for (char c : s) Literal(lit, static_cast<uint8_t>(c));
  }
  void Match(const Code& lit, const Code& dist, unsigned length, unsigned distance) {
    unsigned l = 28;
    while (kLengthBase[l] > length) --l;
    if (length == 258) l = 28;
    lit.Put(w, 257 + l);
    w.Bits(length - kLengthBase[l], kLengthExtra[l]);
    unsigned d = 29;
    while (kDistanceBase[d] > distance) --d;
    dist.Put(w, d);
    w.Bits(distance - kDistanceBase[d], kDistanceExtra[d]);
    Expand(length, distance);
  }
  void EndOfBlock(const Code& lit) { lit.Put(w, 256); }

  // What a match appends: bytes before the first one read as zeros.
  void Expand(unsigned length, unsigned distance) {
    for (unsigned i = 0; i < length; ++i) {
      const size_t at = expected.size();
      expected.push_back(at >= distance ? expected[at - distance] : '\0');
    }
  }
  std::string Bytes() { return w.Finish(); }
};

std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

struct Outcome {
  int result = -1;
  std::string output;
  std::string behind;  // the bytes the bit reader yields after the final block
};

class Inflate : public ::testing::Test {
 protected:
  // Decodes `data` as a member's compressed bytes followed by `after` in the archive, set
  // up as the extraction core does; on success reads `after.size()` bytes behind the final
  // block the way a data descriptor is read.
  Outcome Run(const std::string& data, const std::string& after = "", int32_t size = -1) {
    scratch_.WriteFile("member", data + after);
    State.OutputWindow = static_cast<uint8_t*>(std::calloc(OutputWindowSize, 1));
    // Left over from an earlier member: the decoder must reset the reader itself.
    State.InputPos = 7;
    State.InputLast = 100;
    State.BitBuffer = 0xFFFFFFFF;
    State.BitCount = 13;
    State.WindowPos = 99;
    EXPECT_EQ(State.ArchiveFile.Open("member"), 0u);
    EXPECT_EQ(rtl::os::CreateReadWrite("out", State.OutputFile), 0u);
    State.CompressedSize = size >= 0 ? size : static_cast<int32_t>(data.size());
    State.UncompressedSize = 0;
    State.MemberFlags = 0;  // no descriptor: refills stop at the size + 2
    State.BytesRead = 0;
    State.RunningCrc = 0xFFFFFFFF;
    State.AbortRequested = State.InputExhausted = false;
    State.NotifyWindow = 0;
    State.NotifyId = 0;

    Outcome o;
    o.result = InflateMember();
    if (o.result == ExtractOk) {
      DropBits(State.BitCount % 8);
      for (size_t i = 0; i < after.size(); ++i) {
        NeedBits(8);
        o.behind.push_back(static_cast<char>(State.BitBuffer));
        DropBits(8);
      }
    }
    State.ArchiveFile.Close();
    rtl::os::Close(State.OutputFile);
    std::free(State.OutputWindow);
    State.OutputWindow = nullptr;
    o.output = scratch_.ReadFile("out");
    return o;
  }

  // Runs the stream alone (the decoder reads every bit the plain way near the end of its
  // input) and followed by other bytes (it may take bytes in bulk): both must agree.
  Outcome RunBoth(const std::string& data) {
    Outcome alone = Run(data);
    Outcome followed = Run(data, RandomBytes(300, 7));
    EXPECT_EQ(alone.result, followed.result);
    EXPECT_EQ(alone.output, followed.output);
    return followed;
  }

  testsupport::ScratchFolder scratch_;
};

TEST_F(Inflate, EmptyMembers) {
  Stream stored;
  stored.Stored(true, "");
  Stream fixed;
  fixed.Header(true, 1);
  fixed.EndOfBlock(FixedLiterals());
  for (Stream* s : {&stored, &fixed}) {
    Outcome o = RunBoth(s->Bytes());
    EXPECT_EQ(o.result, ExtractOk);
    EXPECT_EQ(o.output, "");
  }
}

TEST_F(Inflate, StoredBlockAfterHuffmanBlockStartsOnTheNextByte) {
  const Code lit = FixedLiterals();
  for (const std::string text : {"a", "ab", "abc", "abcdefghij"}) {
    Stream s;
    s.Header(false, 1);
    s.Literals(lit, text);
    s.EndOfBlock(lit);
    s.Stored(true, "stored bytes");
    Outcome o = RunBoth(s.Bytes());
    EXPECT_EQ(o.result, ExtractOk) << text;
    EXPECT_EQ(o.output, s.expected) << text;
  }
}

TEST_F(Inflate, CorruptBlocks) {
  const Code lit = FixedLiterals(), dist = FixedDistances();
  struct Case {
    const char* name;
    std::string data;
  };
  std::vector<Case> cases;
  {
    Stream s;
    s.Header(true, 0);
    s.w.Align();
    s.w.Bits(5, 16);
    s.w.Bits((~5u ^ 1) & 0xFFFF, 16);
    s.w.Bytes("hello");
    cases.push_back({"LEN and NLEN not complements", s.Bytes()});
  }
  for (bool last : {false, true}) {
    Stream s;
    s.Header(last, 3);
    cases.push_back({last ? "final block of type 3" : "block of type 3", s.Bytes()});
  }
  for (unsigned symbol : {286u, 287u}) {
    Stream s;
    s.Header(true, 1);
    s.Literals(lit, "xy");
    lit.Put(s.w, symbol);
    s.w.Bytes(std::string(20, '\0'));
    cases.push_back({symbol == 286 ? "length code 286" : "length code 287", s.Bytes()});
  }
  for (unsigned code : {30u, 31u}) {
    Stream s;
    s.Header(true, 1);
    s.Literals(lit, "xy");
    lit.Put(s.w, 257);
    dist.Put(s.w, code);
    s.EndOfBlock(lit);
    cases.push_back({code == 30 ? "distance code 30" : "distance code 31", s.Bytes()});
  }
  for (const auto& c : cases) {
    Outcome o = RunBoth(c.data);
    EXPECT_EQ(o.result, ExtractArchiveError) << c.name;
    EXPECT_EQ(o.output, "") << c.name;
  }
}

TEST_F(Inflate, DynamicHeaderWithAllLengthsSent) {
  // HLIT 31 and HDIST 31: 288 and 32 lengths; codes 286, 287, 30 and 31 exist but are invalid.
  std::vector<uint16_t> l(288, 9);
  for (unsigned s = 256; s < 288; ++s) l[s] = 6;
  const Code lit(l), dist(std::vector<uint16_t>(32, 5));
  Stream s;
  s.Dynamic(true, lit, dist);
  s.Literals(lit, "Hi!");
  s.Match(lit, dist, 5, 2);
  s.EndOfBlock(lit);
  Outcome o = RunBoth(s.Bytes());
  EXPECT_EQ(o.result, ExtractOk);
  EXPECT_EQ(o.output, "Hi!i!i!i");
}

TEST_F(Inflate, OneBitDistanceCodeAndItsInvalidTwin) {
  // 'a', end of block and length 3 make a complete code; one distance code of 1 bit.
  std::vector<uint16_t> l(258, 0);
  l['a'] = 1;
  l[256] = l[257] = 2;
  const Code lit(l), dist(std::vector<uint16_t>{1});
  for (bool twin : {false, true}) {
    Stream s;
    s.Dynamic(true, lit, dist);
    s.Literal(lit, 'a');
    lit.Put(s.w, 257);
    s.w.Bits(twin, 1);  // 0 is distance code 0 (distance 1); 1 has no code
    s.EndOfBlock(lit);
    Outcome o = RunBoth(s.Bytes());
    EXPECT_EQ(o.result, twin ? ExtractArchiveError : ExtractOk);
    EXPECT_EQ(o.output, twin ? "" : "aaaa");
  }
}

TEST_F(Inflate, LiteralLengthCodeMustBeCompleteUnlessOneBit) {
  const Code dist(std::vector<uint16_t>{0});  // no distance code: valid for literals only
  {
    std::vector<uint16_t> l(257, 0);
    std::fill(l.begin(), l.begin() + 199, 8);
    l[256] = 8;  // 200 codes of 8 bits: incomplete
    const Code lit(l);
    Stream s;
    s.Dynamic(true, lit, dist);
    s.Literal(lit, 'x');
    s.EndOfBlock(lit);
    EXPECT_EQ(RunBoth(s.Bytes()).result, ExtractArchiveError);
  }
  std::vector<uint16_t> l(257, 0);
  l[256] = 1;  // only end of block, 1 bit
  const Code lit(l);
  for (bool twin : {false, true}) {
    Stream s;
    s.Dynamic(true, lit, dist);
    s.w.Bits(twin, 1);
    Outcome o = RunBoth(s.Bytes());
    EXPECT_EQ(o.result, twin ? ExtractArchiveError : ExtractOk);
    EXPECT_EQ(o.output, "");
  }
}

TEST_F(Inflate, SingleOneBitCodeLengthCodeReadsBothPatterns) {
  // Only symbol 17 has a code; both 1-bit patterns read as 17 (3 + 7 zeros each). The
  // 26th repeat runs past the 258 lengths, which shows the whole header was read.
  std::vector<uint16_t> cl(19, 0);
  cl[17] = 1;
  Stream s;
  s.Header(true, 2);
  s.w.Bits(1, 5);  // nl 258
  s.w.Bits(0, 5);  // nd 1
  s.w.Bits(0, 4);  // nc 4: 16, 17, 18, 0
  for (int i = 0; i < 4; ++i) s.w.Bits(cl[kCodeLengthOrder[i]], 3);
  for (int i = 0; i < 26; ++i) {
    s.w.Bits(i % 2, 1);
    s.w.Bits(7, 3);
  }
  EXPECT_EQ(RunBoth(s.Bytes()).result, ExtractCrcError);
}

TEST_F(Inflate, CodeLengthCodesThatCannotBeUsed) {
  struct Case {
    const char* name;
    std::vector<uint16_t> cl;
  } cases[] = {
      {"no code at all", std::vector<uint16_t>(19, 0)},
      {"incomplete", {2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"over-subscribed", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Stream s;
    s.Header(true, 2);
    s.w.Bits(0, 5);
    s.w.Bits(0, 5);
    s.w.Bits(15, 4);
    for (unsigned i = 0; i < 19; ++i) s.w.Bits(c.cl[kCodeLengthOrder[i]], 3);
    s.w.Bytes(std::string(40, '\0'));
    EXPECT_EQ(RunBoth(s.Bytes()).result, ExtractArchiveError) << c.name;
  }
}

TEST_F(Inflate, RepeatsRunningPastTheDeclaredLengths) {
  const Code cl = DefaultCodeLengthCode();
  struct Case {
    const char* name;
    std::vector<std::pair<unsigned, unsigned>> ops;
    int result;
  } cases[] = {
      // 258 lengths in all. 255 zeros and one 8, then 4 more 8s: 260.
      {"16 past the end", {{18, 127}, {18, 106}, {8, 0}, {16, 1}}, ExtractCrcError},
      // 256 zeros, then 3 more: 259.
      {"17 past the end", {{18, 127}, {18, 107}, {17, 0}}, ExtractCrcError},
      // 249 zeros, then 11 more: 260.
      {"18 past the end", {{18, 127}, {18, 100}, {18, 0}}, ExtractArchiveError},
  };
  for (const auto& c : cases) {
    Stream s;
    s.DynamicHeader(true, 257, 1, cl, c.ops);
    s.w.Bytes(std::string(40, '\0'));
    EXPECT_EQ(RunBoth(s.Bytes()).result, c.result) << c.name;
  }
}

TEST_F(Inflate, RepeatsStartWithZeroAndRunIntoTheDistanceLengths) {
  // Literal/length lengths: 0..255 none, end of block 1, length 3 one bit; then 16 repeats
  // that 1 over the last literal/length and both distance lengths.
  const Code cl = DefaultCodeLengthCode();
  std::vector<uint16_t> l(258, 0);
  l[256] = l[257] = 1;
  const Code lit(l), dist(std::vector<uint16_t>{1, 1});
  Stream s;
  s.DynamicHeader(true, 258, 2, cl, {{16, 0}, {18, 127}, {18, 104}, {1, 0}, {16, 0}});
  s.Match(lit, dist, 3, 2);  // before the first byte: zeros
  s.EndOfBlock(lit);
  Outcome o = RunBoth(s.Bytes());
  EXPECT_EQ(o.result, ExtractOk);
  EXPECT_EQ(o.output, std::string(3, '\0'));
}

TEST_F(Inflate, MatchesRepeatAndReachAcrossTheWindow) {
  const Code lit = FixedLiterals(), dist = FixedDistances();
  Stream s;
  s.Header(false, 1);
  s.Match(lit, dist, 10, 1000);  // nothing written yet: zeros
  s.Literal(lit, 'x');
  s.Match(lit, dist, 258, 1);
  s.Literals(lit, "abc");
  s.Match(lit, dist, 100, 3);
  lit.Put(s.w, 284);  // 227 + 31 extra: 258
  s.w.Bits(31, 5);
  dist.Put(s.w, 2);
  s.Expand(258, 3);
  s.EndOfBlock(lit);
  // Fill up to 20 bytes before the window's end, then a match crossing it and one whose
  // source crosses it.
  s.Stored(false, RandomBytes(32768 - 20 - s.expected.size(), 1));
  s.Header(false, 1);
  s.Match(lit, dist, 50, 5000);
  s.Match(lit, dist, 60, 45);
  s.EndOfBlock(lit);
  // Two full windows more; then distance 32768 copies the byte 32768 positions back.
  s.Stored(false, RandomBytes(60000, 2));
  s.Stored(false, RandomBytes(5536 - 90, 3));
  s.Header(true, 1);
  s.Match(lit, dist, 258, 32768);
  s.Match(lit, dist, 258, 32768 - 300);
  s.EndOfBlock(lit);
  Outcome o = RunBoth(s.Bytes());
  EXPECT_EQ(o.result, ExtractOk);
  EXPECT_EQ(o.output.size(), s.expected.size());
  EXPECT_TRUE(o.output == s.expected);
}

TEST_F(Inflate, BytesBehindTheFinalBlockAreLeftToTheReader) {
  const Code lit = FixedLiterals();
  for (const std::string& text : std::vector<std::string>{"", "h", "hello", std::string(5000, 'q') + "end"}) {
    Stream s;
    s.Header(true, 1);
    s.Literals(lit, text);
    s.EndOfBlock(lit);
    const std::string after = "PK\x07\x08" + RandomBytes(3000, 9);
    // Sized so that the reader goes on refilling behind the data.
    const std::string data = s.Bytes();
    Outcome o = Run(data, after, static_cast<int32_t>(data.size() + after.size()));
    EXPECT_EQ(o.result, ExtractOk);
    EXPECT_EQ(o.output, text);
    EXPECT_TRUE(o.behind == after) << "after " << text.size() << " literals";
  }
}

TEST_F(Inflate, InputEndingEarly) {
  const Code lit = FixedLiterals();
  Stream stored;
  stored.Stored(true, RandomBytes(5000, 4));
  Stream fixed;
  fixed.Header(true, 1);
  for (int i = 0; i < 6000; ++i) fixed.Literal(lit, static_cast<uint8_t>(i * 7));
  fixed.EndOfBlock(lit);
  for (Stream* s : {&stored, &fixed}) {
    const std::string data = s->Bytes();
    EXPECT_EQ(Run(data.substr(0, data.size() / 2)).result, ExtractReadError);
  }
}

// Long streams of random symbols in fixed and dynamic blocks, with codes up to 15 bits.
TEST_F(Inflate, RandomStreams) {
  std::mt19937 rng(42);
  auto randomCode = [&](unsigned symbols, unsigned maxLength) {
    std::vector<uint16_t> leaves{0};
    while (leaves.size() < symbols) {
      const size_t i = rng() % leaves.size();
      if (leaves[i] >= maxLength) continue;
      ++leaves[i];
      leaves.push_back(leaves[i]);
    }
    std::shuffle(leaves.begin(), leaves.end(), rng);
    return leaves;
  };
  for (int round = 0; round < 4; ++round) {
    Stream s;
    for (int block = 0; block < 8; ++block) {
      const bool last = block == 7;
      const unsigned kind = rng() % 3;
      if (kind == 0) {
        s.Stored(last, RandomBytes(rng() % 3000, rng()));
        continue;
      }
      Code lit = FixedLiterals(), dist = FixedDistances();
      if (kind == 2) {
        lit = Code(randomCode(286, 15));
        dist = Code(randomCode(30, 15));
        s.Dynamic(last, lit, dist);
      } else {
        s.Header(last, 1);
      }
      for (int i = 0; i < 5000; ++i) {
        if (rng() % 3 == 0)
          s.Literal(lit, static_cast<uint8_t>(rng() % 256));
        else
          s.Match(lit, dist, 3 + rng() % 256, 1 + rng() % (rng() % 4 ? 32768 : 12));
      }
      s.EndOfBlock(lit);
    }
    Outcome o = RunBoth(s.Bytes());
    EXPECT_EQ(o.result, ExtractOk) << "round " << round;
    EXPECT_TRUE(o.output == s.expected) << "round " << round;
  }
}

}  // namespace

TEST(InflateMember, IsMethod8OfTheExtraction) {
  EXPECT_TRUE(SupportedMethodMask() & (1u << 8));
  EXPECT_FALSE(SupportedMethodMask() & (1u << 9));  // the 64K-window variant stays out
}

// The final block ends inside a byte; the data descriptor follows on the next boundary.
TEST(InflateMember, DataDescriptorBehindTheFinalBlock) {
  testsupport::ScratchFolder scratch;
  const Code lit = FixedLiterals(), dist = FixedDistances();
  for (size_t size : {0u, 1u, 3u, 40000u}) {
    Stream s;
    s.Header(true, 1);
    for (size_t i = 0; i < size; ++i) s.Literal(lit, static_cast<uint8_t>('a' + i % 7));
    s.EndOfBlock(lit);
    struct Case {
      Descriptor descriptor;
      bool zeroSizes;
      int result;
    } cases[] = {
        {Descriptor::WithSignature, true, ExtractOk},
        {Descriptor::WithSignature, false, ExtractOk},
        {Descriptor::None, false, ExtractOk},
        // Four bytes are skipped as the signature whether it is there or not.
        {Descriptor::WithoutSignature, true, ExtractCrcError},
    };
    for (const auto& c : cases) {
      ZipMember m = ZipMember::Raw("m.txt", 8, s.Bytes(), s.expected);
      m.DataDescriptor = c.descriptor;
      m.ZeroLocalSizes = c.zeroSizes;
      scratch.WriteFile("t.zip", testsupport::ZipWriter().Add(m).Build());
      EXPECT_EQ(ExtractMember("t.zip", "out.txt", 0, 0, 0, 0), c.result) << size;
      if (c.result == ExtractOk) {
        EXPECT_TRUE(scratch.ReadFile("out.txt") == s.expected) << size;
      }
    }
  }
}
