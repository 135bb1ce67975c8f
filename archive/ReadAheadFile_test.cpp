#include "archive/ReadAheadFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl/os.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ZipWriter.h"

using archive::ReadAheadFile;
namespace os = rtl::os;

namespace {

constexpr int64_t kNoSeek = -2;

struct Step {
  int64_t seek;  // kNoSeek: read on from where the file stands
  uint32_t n;
};

}  // namespace

// The same seeks and reads on a plain file and through the read-ahead give the same
// results, counts and bytes: within a block, across blocks as they grow, backwards and
// forwards out of the block at hand, at and past the end, and after a refused seek.
TEST(ReadAheadFile, GivesWhatPlainReadsGive) {
  testsupport::ScratchFolder scratch;
  const size_t size = 3 * ReadAheadFile::kLargestBlock + 12345;
  scratch.WriteFile("f.bin", testsupport::PseudoRandomBytes(size));

  std::vector<Step> steps = {{kNoSeek, 30}, {77, 2048}};
  for (int i = 0; i < 300; ++i) steps.push_back({kNoSeek, 2048});  // past several blocks
  steps.push_back({kNoSeek, 32768});
  steps.push_back({kNoSeek, 1});
  steps.push_back({kNoSeek, 32768});
  steps.push_back({600000, 30});  // backwards, into the block at hand
  steps.push_back({100, 4000});   // backwards, before the block
  steps.push_back({700000, 2048});  // forwards, out of the block
  steps.push_back({kNoSeek, ReadAheadFile::kLargestBlock + 5});  // more than a block
  steps.push_back({static_cast<int64_t>(size) - 100, 2048});     // a short read at the end
  steps.push_back({kNoSeek, 2048});                               // nothing left
  steps.push_back({static_cast<int64_t>(size) + 10, 30});        // past the end
  steps.push_back({-1, 30});                                     // refused; the position stays
  steps.push_back({kNoSeek, 30});
  steps.push_back({0, 0});

  auto ahead = std::make_unique<ReadAheadFile>();
  os::File plain;
  ASSERT_EQ(ahead->Open("f.bin"), os::kOk);
  ASSERT_EQ(os::OpenRead("f.bin", plain), os::kOk);
  std::string want, got;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    if (s.seek != kNoSeek) {
      EXPECT_EQ(ahead->Seek(s.seek), os::Seek(plain, s.seek));
    }
    want.assign(s.n, '\0');
    got.assign(s.n, '\0');
    uint32_t wantCount = 0, gotCount = 0;
    EXPECT_EQ(ahead->Read(got.data(), s.n, gotCount), os::Read(plain, want.data(), s.n, wantCount));
    ASSERT_EQ(gotCount, wantCount);
    ASSERT_TRUE(got == want);
  }
  EXPECT_EQ(ahead->Close(), os::kOk);
  EXPECT_FALSE(ahead->IsOpen());
  os::Close(plain);
}

TEST(ReadAheadFile, OpeningAgainStartsAfresh) {
  testsupport::ScratchFolder scratch;
  scratch.WriteFile("a.bin", "first file");
  scratch.WriteFile("b.bin", "second file");
  auto ahead = std::make_unique<ReadAheadFile>();
  char text[16] = {};
  uint32_t n = 0;
  ASSERT_EQ(ahead->Open("a.bin"), os::kOk);
  ASSERT_EQ(ahead->Read(text, 5, n), os::kOk);
  EXPECT_EQ(ahead->Open("b.bin"), os::kOk);  // closes the first
  ASSERT_EQ(ahead->Read(text, sizeof text, n), os::kOk);
  EXPECT_EQ(std::string(text, n), "second file");
  EXPECT_EQ(ahead->Close(), os::kOk);
  EXPECT_NE(ahead->Open("absent.bin"), os::kOk);
  EXPECT_FALSE(ahead->IsOpen());
  EXPECT_NE(ahead->Read(text, 1, n), os::kOk);  // not open: an error, no bytes
  EXPECT_EQ(n, 0u);
}
