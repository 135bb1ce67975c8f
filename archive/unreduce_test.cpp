#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/decoders.h"
#include "archive/unzip.h"
#include "archive/unzip_state.h"
#include "rtl/os.h"
#include "tests/support/ReduceWriter.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ZipWriter.h"

using namespace archive;
using testsupport::BitWriter;
using testsupport::Descriptor;
using testsupport::FollowerChoice;
using testsupport::FollowerSets;
using testsupport::ReduceTokens;
using testsupport::ScratchFolder;
using testsupport::ZipMember;

namespace {

constexpr FollowerChoice kChoices[] = {FollowerChoice::Best, FollowerChoice::Empty,
                                       FollowerChoice::Full};

uint16_t MethodOf(int factor) { return static_cast<uint16_t>(factor + 1); }

ZipMember Reduced(int factor, const std::string& data, const std::string& plain) {
  return ZipMember::Raw("m.bin", MethodOf(factor), data, plain);
}

// Extracts the archive's one member into "out.bin".
int Extract(const ScratchFolder& scratch, const ZipMember& member) {
  scratch.WriteFile("t.zip", testsupport::ZipWriter().Add(member).Build());
  return ExtractMember("t.zip", "out.bin", 0, 0, 0, 0);
}

// The member must come out as `plain`, with result 0.
void ExpectRoundTrip(const ScratchFolder& scratch, const ReduceTokens& tokens,
                     FollowerChoice choice) {
  const FollowerSets sets = testsupport::ChooseFollowerSets(tokens.Symbols(), choice);
  const std::string data = testsupport::CodeWithFollowers(tokens.Symbols(), sets);
  ASSERT_EQ(Extract(scratch, Reduced(tokens.Factor(), data, tokens.Plain())), ExtractOk);
  EXPECT_TRUE(scratch.ReadFile("out.bin") == tokens.Plain());
}

std::string Text(size_t n, uint32_t seed) {
  static const char* const words[] = {"okno ",  "plik ",      "folder ", "the ",    "and ",
                                      "<div> ", "</div>\r\n", "edytor ", "tabela ", "styl "};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += words[rng() % 10];
  s.resize(n);
  return s;
}

std::string Mixed(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) {
    switch (rng() % 4) {
      case 0: s += Text(rng() % 3000, rng()); break;
      case 1: s += testsupport::PseudoRandomBytes(rng() % 2000, rng()); break;
      case 2: s += std::string(rng() % 900, static_cast<char>(rng())); break;
      default: s += std::string(rng() % 50, '\x90') + std::string(rng() % 5, '\0'); break;
    }
  }
  s.resize(n);
  return s;
}

// Random literals and matches of every length and distance the factor has.
ReduceTokens RandomTokens(int factor, size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  ReduceTokens t(factor);
  while (t.Plain().size() < size) {
    if (rng() % 3 == 0) {
      t.Literal(static_cast<uint8_t>(rng() % 4 ? 'a' + rng() % 8 : rng()));
      continue;
    }
    const unsigned length = 3 + rng() % (t.MaxLength() - 2);
    const unsigned distance = 1 + rng() % (rng() % 4 ? t.MaxDistance() : 8);
    if (ReduceTokens::Encodable(length, distance)) t.Match(length, distance);
  }
  return t;
}

}  // namespace

TEST(ExpandReducedMember, RoundTripsForEveryFactorAndChoiceOfSets) {
  ScratchFolder scratch;
  const std::string inputs[] = {
      "",
      "a",
      std::string(1, '\x90'),
      Text(20000, 1),
      testsupport::PseudoRandomBytes(5000),
      std::string(5000, 'z'),
      std::string(3000, '\x90') + std::string(3000, '\0') + "\x90\x90\x00\x90" + Text(100, 2),
      Mixed(100000, 3),
  };
  for (int factor = 1; factor <= 4; ++factor) {
    for (const std::string& plain : inputs) {
      const ReduceTokens tokens = testsupport::FindMatches(plain, factor);
      ASSERT_TRUE(tokens.Plain() == plain);
      for (FollowerChoice choice : kChoices) {
        SCOPED_TRACE(testing::Message() << "factor " << factor << ", " << plain.size()
                                        << " bytes, choice " << static_cast<int>(choice));
        ExpectRoundTrip(scratch, tokens, choice);
      }
    }
  }
}

TEST(ExpandReducedMember, EscapeSequencesAtTheirLimits) {
  ScratchFolder scratch;
  for (int factor = 1; factor <= 4; ++factor) {
    ReduceTokens t(factor);
    t.Match(t.MaxLength(), t.MaxDistance());  // all before the first byte: zeros
    t.Literals("ab");
    t.Match(10, 3);  // ends before the start: zeros, then "ab"
    t.Literals(testsupport::PseudoRandomBytes(t.MaxDistance()));
    t.Literals("\x90\x90x\x90");         // escape byte literals
    t.Match(3, 257);                     // the shortest length that has a code
    t.Match(4, 1);                       // a run
    t.Match(3 + t.LengthMask() - 1, 2);  // the longest without an extension byte
    t.Match(3 + t.LengthMask(), 7);      // an extension byte of 0
    t.Match(t.MaxLength(), 1);
    t.Match(t.MaxLength(), t.MaxDistance());
    t.Match(t.MaxLength(), t.MaxDistance() - 1);
    t.Literal(0x90);
    for (FollowerChoice choice : kChoices) {
      SCOPED_TRACE(testing::Message()
                   << "factor " << factor << ", choice " << static_cast<int>(choice));
      ExpectRoundTrip(scratch, t, choice);
    }
  }
}

TEST(ExpandReducedMember, MatchesAcrossTheWindowEnd) {
  ScratchFolder scratch;
  for (int factor = 1; factor <= 4; ++factor) {
    ReduceTokens t(factor);
    t.Literals(testsupport::PseudoRandomBytes(16384 - 10, factor));
    t.Match(100, 50);  // the destination crosses the end
    t.Literals("xyz");
    t.Match(t.MaxLength(), t.MaxDistance());  // the source lies across the end
    t.Literals(testsupport::PseudoRandomBytes(16384 - t.Plain().size() % 16384 - 2, 9));
    t.Match(t.MaxLength(), 3);  // overlapping, across the end
    t.Literals(testsupport::PseudoRandomBytes(16384 * 2 - t.Plain().size() % 16384, 10));
    t.Match(t.MaxLength(), 5);  // starts exactly at a window's start
    for (FollowerChoice choice : kChoices) {
      SCOPED_TRACE(testing::Message()
                   << "factor " << factor << ", choice " << static_cast<int>(choice));
      ExpectRoundTrip(scratch, t, choice);
    }
    SCOPED_TRACE("random tokens");
    ExpectRoundTrip(scratch, RandomTokens(factor, 300000, factor), FollowerChoice::Best);
  }
}

TEST(ExpandReducedMember, IndexWidthsForEverySetSize) {
  ScratchFolder scratch;
  const struct {
    size_t size;
    unsigned bits;
  } cases[] = {{1, 1},  {2, 1},  {3, 2},  {4, 2},  {5, 3},  {8, 3}, {9, 4},
               {16, 4}, {17, 5}, {32, 5}, {33, 6}, {62, 6}, {63, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    FollowerSets sets;
    for (size_t i = 0; i < c.size; ++i) sets[0].push_back(static_cast<char>('A' + i));
    BitWriter w;
    testsupport::WriteFollowerSets(w, sets);
    // In context 0 the last follower by its index; then, in the empty context of that
    // follower, a plain byte of 8 bits without a flag bit.
    w.Bits(0, 1);
    w.Bits(static_cast<uint32_t>(c.size - 1), c.bits);
    w.Bits('z', 8);
    const std::string plain = std::string(1, static_cast<char>('A' + c.size - 1)) + "z";
    ASSERT_EQ(Extract(scratch, Reduced(1, w.Finish(), plain)), ExtractOk);
    EXPECT_EQ(scratch.ReadFile("out.bin"), plain);
  }
}

TEST(ExpandReducedMember, AnIndexBeyondTheSetGivesZero) {
  ScratchFolder scratch;
  FollowerSets sets;
  sets[0] = "A";        // one follower, indexed with 1 bit
  sets['A'] = "BCDEF";  // five, with 3 bits
  BitWriter w;
  testsupport::WriteFollowerSets(w, sets);
  w.Bits(0, 1);
  w.Bits(1, 1);  // index 1 of 1: the byte 0, which is also the next context
  w.Bits(0, 1);
  w.Bits(0, 1);  // 'A'
  w.Bits(0, 1);
  w.Bits(7, 3);  // index 7 of 5: 0
  w.Bits(0, 1);
  w.Bits(0, 1);  // 'A'
  w.Bits(0, 1);
  w.Bits(4, 3);  // 'F'
  const std::string plain("\0A\0AF", 5);
  ASSERT_EQ(Extract(scratch, Reduced(2, w.Finish(), plain)), ExtractOk);
  EXPECT_EQ(scratch.ReadFile("out.bin"), plain);
}

// The context of each byte is the stream's byte before it: after 144 0 it is 0, after a
// match its distance byte, whatever the output holds.
TEST(ExpandReducedMember, EveryByteOfTheStreamIsTheNextContext) {
  ScratchFolder scratch;
  for (int factor = 1; factor <= 4; ++factor) {
    ReduceTokens t(factor);
    t.Literals("q\x90r");
    t.Match(3 + t.LengthMask() + 20, 2);  // escape, match byte, extension, distance
    t.Literals("st");
    FollowerSets sets;
    const std::string& s = t.Symbols();
    // Each byte is the only follower of the one before it, and no other context has a set:
    // a decoder that takes any other context reads a flag bit as a byte's first bit.
    for (size_t i = 0; i < s.size(); ++i) {
      auto& set = sets[i == 0 ? 0 : static_cast<uint8_t>(s[i - 1])];
      if (set.find(s[i]) == std::string::npos) set.push_back(s[i]);
    }
    SCOPED_TRACE(factor);
    const std::string data = testsupport::CodeWithFollowers(s, sets);
    ASSERT_EQ(Extract(scratch, Reduced(factor, data, t.Plain())), ExtractOk);
    EXPECT_TRUE(scratch.ReadFile("out.bin") == t.Plain());
  }
}

TEST(ExpandReducedMember, AnEmptyMemberReadsItsSetsAndWritesNothing) {
  ScratchFolder scratch;
  for (FollowerChoice choice : kChoices) {
    // Full sets for an empty stream: 256 sets of 63 bytes lie before the (absent) data.
    const std::string data = testsupport::Reduce("", 3, choice);
    ASSERT_EQ(Extract(scratch, Reduced(3, data, "")), ExtractOk);
    EXPECT_EQ(scratch.ReadFile("out.bin"), "");
    std::filesystem::remove("out.bin");
  }
}

TEST(ExpandReducedMember, FailuresLeaveNoFileBehind) {
  ScratchFolder scratch;
  const std::string plain = Mixed(60000, 5);
  const std::string data = testsupport::Reduce(plain, 2);
  auto member = [&] { return Reduced(2, data, plain); };
  auto cutShort = [&](size_t keep) {
    ZipMember m = member();
    m.Data.resize(keep);  // the sizes still claim the whole data
    return m;
  };
  auto withCrc = [&](uint32_t crc) {
    ZipMember m = member();
    m.Crc = crc;
    return m;
  };
  // A last match longer than the declared size: the whole match still has the data's CRC.
  ReduceTokens overshooting(4);
  overshooting.Literals(Text(16384 - 50, 6));
  overshooting.Match(200, 1000);  // across the window's end
  auto claiming = [&](size_t size, Descriptor descriptor = Descriptor::None) {
    ZipMember m = Reduced(4, testsupport::CodeWithFollowers(overshooting.Symbols(), {}),
                          overshooting.Plain());
    m.UncompressedSize = static_cast<uint32_t>(size);
    m.DataDescriptor = descriptor;
    m.ZeroLocalSizes = descriptor != Descriptor::None;
    return m;
  };
  const size_t whole = overshooting.Plain().size();
  struct Case {
    const char* what;
    ZipMember member;
    int result;
  } cases[] = {
      {"CRC mismatch", withCrc(testsupport::Crc32Of(plain) ^ 0x100), ExtractCrcError},
      {"data cut in half", cutShort(data.size() / 2), ExtractCrcError},
      {"data cut inside the follower sets", cutShort(20), ExtractCrcError},
      {"last match overshoots by 1", claiming(whole - 1), ExtractCrcError},
      {"last match overshoots by 199", claiming(whole - 199), ExtractCrcError},
      {"last match overshoots at the window's end", claiming(16384 - 10), ExtractCrcError},
      {"last match overshoots behind the window's end", claiming(16384 + 10), ExtractCrcError},
      // Without sizes ahead of the data, decoding runs on through what follows it.
      {"sizes only in a descriptor", claiming(whole, Descriptor::WithSignature), ExtractCrcError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Extract(scratch, c.member), c.result);
    EXPECT_FALSE(scratch.Exists("out.bin"));
  }
  // The archive itself ends inside the member's data.
  std::string archive = testsupport::ZipWriter().Add(member()).Build();
  archive.resize(30 + 5 + data.size() / 2);
  scratch.WriteFile("t.zip", archive);
  EXPECT_EQ(ExtractMember("t.zip", "out.bin", 0, 0, 0, 0), ExtractCrcError);
  EXPECT_FALSE(scratch.Exists("out.bin"));
}

TEST(ExpandReducedMember, DataDescriptorBehindTheData) {
  ScratchFolder scratch;
  for (size_t size : {0u, 1u, 5u, 40000u}) {
    const std::string plain = Text(size, 7);
    for (int factor = 1; factor <= 4; ++factor) {
      SCOPED_TRACE(testing::Message() << size << " bytes, factor " << factor);
      ZipMember m = Reduced(factor, testsupport::Reduce(plain, factor), plain);
      m.DataDescriptor = Descriptor::WithSignature;  // the local header keeps the sizes
      ASSERT_EQ(Extract(scratch, m), ExtractOk);
      EXPECT_TRUE(scratch.ReadFile("out.bin") == plain);
    }
  }
}

TEST(ExpandReducedMember, IsMethods2To5OfTheExtraction) {
  for (int m = 2; m <= 5; ++m) EXPECT_TRUE(SupportedMethodMask() & (1u << m)) << m;
}

namespace {

// The decoder on its own, set up as the extraction core sets it up, with an output that
// takes writes or refuses them, and an abort asked for or not.
struct Driven {
  int result = -1;
  std::string output;
};

Driven DriveDecoder(const ScratchFolder& scratch, uint16_t method, const std::string& data,
                    const std::string& plain, bool writable, bool abort) {
  scratch.WriteFile("member", data);
  scratch.WriteFile("out", "");
  State.OutputWindow = static_cast<uint8_t*>(std::calloc(OutputWindowSize, 1));
  EXPECT_EQ(State.ArchiveFile.Open("member"), 0u);
  EXPECT_EQ(writable ? rtl::os::CreateReadWrite("out", State.OutputFile)
                     : rtl::os::OpenRead("out", State.OutputFile),
            0u);
  State.CompressedSize = static_cast<int32_t>(data.size());
  State.UncompressedSize = static_cast<int32_t>(plain.size());
  State.MemberFlags = 0;
  State.BytesRead = 0;
  State.RunningCrc = 0xFFFFFFFF;
  State.OutputLimited = false;
  State.AbortRequested = abort;
  State.InputExhausted = false;
  Driven d;
  d.result = ExpandReducedMember(method);
  State.ArchiveFile.Close();
  rtl::os::Close(State.OutputFile);
  std::free(State.OutputWindow);
  State.OutputWindow = nullptr;
  State.AbortRequested = false;
  d.output = scratch.ReadFile("out");
  return d;
}

}  // namespace

TEST(ExpandReducedMember, AFailedWriteGives2AndAnAbortGives5) {
  ScratchFolder scratch;
  for (size_t size : {10u, 16384u, 50000u}) {  // the final flush, the first window, later
    SCOPED_TRACE(size);
    const std::string plain = Mixed(size, 8);
    const std::string data = testsupport::Reduce(plain, 1);
    EXPECT_EQ(DriveDecoder(scratch, 2, data, plain, false, false).result, ExtractWriteError);
    const Driven aborted = DriveDecoder(scratch, 2, data, plain, true, true);
    EXPECT_EQ(aborted.result, ExtractUserAbort);
    EXPECT_EQ(aborted.output, "");
    const Driven whole = DriveDecoder(scratch, 2, data, plain, true, false);
    EXPECT_EQ(whole.result, ExtractOk);
    EXPECT_TRUE(whole.output == plain);
  }
}
