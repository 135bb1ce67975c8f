// implode_pack [--variant V] [--pad N] [--no-zeros] [--random-trees] ARCHIVE FILE...
//
// Writes ARCHIVE with every FILE imploded by the test encoder, stored under its name as
// given (use relative names). V is lit8k, lit4k, plain8k, plain4k (the literal tree and the
// dictionary) or cycle, which gives the members the four in turn (the default). --pad N
// fills each member's data with zero bytes up to N; --no-zeros keeps matches inside the
// data; --random-trees draws each member's trees at random (codes up to 16 bits).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ImplodeEncoder.h"
#include "tests/support/ZipWriter.h"

using namespace testsupport;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: implode_pack [--variant lit8k|lit4k|plain8k|plain4k|cycle] [--pad N] "
               "[--no-zeros] [--random-trees] ARCHIVE FILE...\n");
  return 2;
}

bool ReadAll(const char* name, std::string& out) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool WriteAll(const char* name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  int variant = -1;  // cycle
  size_t pad = 0;
  bool zeros = true;
  bool randomTrees = false;
  int at = 1;
  for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
    if (std::strcmp(argv[at], "--no-zeros") == 0) {
      zeros = false;
    } else if (std::strcmp(argv[at], "--random-trees") == 0) {
      randomTrees = true;
    } else if (std::strcmp(argv[at], "--pad") == 0 && at + 1 < argc) {
      pad = std::strtoul(argv[++at], nullptr, 10);
    } else if (std::strcmp(argv[at], "--variant") == 0 && at + 1 < argc) {
      const std::string v = argv[++at];
      for (int i = 0; i < 4; ++i)
        if (v == kImplodeVariants[i].Name) variant = i;
      if (variant < 0 && v != "cycle") return Usage();
    } else {
      return Usage();
    }
  }
  if (argc - at < 2) return Usage();
  ZipWriter zip;
  for (int i = at + 1; i < argc; ++i) {
    std::string data;
    if (!ReadAll(argv[i], data)) {
      std::fprintf(stderr, "implode_pack: cannot read %s\n", argv[i]);
      return 1;
    }
    const uint16_t flags = kImplodeVariants[variant >= 0 ? variant : (i - at - 1) % 4].Flags;
    std::string packed =
        Implode(data, flags, zeros, randomTrees ? static_cast<uint32_t>(3 * i + 1) : 0);
    if (packed.size() < pad) packed.resize(pad, '\0');
    ZipMember m = ZipMember::Raw(argv[i], 6, std::move(packed), data);
    m.Flags = flags;
    zip.Add(std::move(m));
  }
  if (!WriteAll(argv[at], zip.Build())) {
    std::fprintf(stderr, "implode_pack: cannot write %s\n", argv[at]);
    return 1;
  }
  return 0;
}
