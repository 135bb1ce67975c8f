// The decoder targets' output watch: a member is stopped at the write that passes its bound,
// not after it has written all it stands for, and a member within its bound unpacks.
#include "fuzz/OneMember.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/ReduceWriter.h"

namespace {

// 1 MiB of zeros in some 3 KB: reduced with factor 1, as dense as the method gets.
testsupport::ZipMember DenseMember() {
  const std::string zeros(1 << 20, '\0');
  return testsupport::ZipMember::Raw("m", 2, testsupport::Reduce(zeros, 1), zeros);
}

TEST(OutputWatch, StopsTheMemberAtTheWriteThatPassesTheBound) {
  const WorkFolder work("vorlek-watch-test");
  const testsupport::ZipMember m = DenseMember();
  constexpr int64_t kPerByte = 8;
  // The archive from the data on, and the two buffers the bound allows on top.
  const int64_t bound =
      kPerByte * static_cast<int64_t>(m.Data.size() + 2 * archive::InputBufferSize);
  EXPECT_DEATH(ExtractOneMember(work, m, kPerByte), "runaway output: [0-9]+ bytes written");
  // What the aborted member left: every window up to the one that would have passed the
  // bound (the decoder writes 16 KiB at a time), far short of the 1 MiB it stands for.
  const auto left = static_cast<int64_t>(std::filesystem::file_size(work.Path() / "out.bin"));
  EXPECT_LE(left, bound);
  EXPECT_GT(left, bound - 16384);
}

TEST(OutputWatch, LetsAMemberWithinItsBoundUnpack) {
  const WorkFolder work("vorlek-watch-test");
  EXPECT_EQ(ExtractOneMember(work, DenseMember(), 400), archive::ExtractOk);
}

}  // namespace
