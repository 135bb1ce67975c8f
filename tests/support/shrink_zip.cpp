// shrink_zip [--prune-at N,N...] [--prune-when-full K] ARCHIVE FILE...
// shrink_zip [options] --raw OUTPUT FILE
//
// Writes ARCHIVE with every FILE shrunk (method 1) by the test encoder, each under the name
// it is given by (relative, "/" separators); with --raw, the shrunk bytes of one FILE alone.
// --prune-at sends partial clears at those input offsets of every file, --prune-when-full
// one whenever the table has been full for K codes. For tests and benchmarks.
// Exit status 0, 1 when a file cannot be read or written, 2 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ShrinkEncoder.h"
#include "tests/support/ZipWriter.h"

using testsupport::ShrinkOptions;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: shrink_zip [--prune-at N,N...] [--prune-when-full K] ARCHIVE FILE...\n"
               "       shrink_zip [options] --raw OUTPUT FILE\n");
  return 2;
}

bool ReadWhole(const char* name, std::string& bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return !in.bad();
}

bool WriteWhole(const char* name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

bool Offsets(const char* text, std::vector<size_t>& offsets) {
  for (const char* at = text; *at;) {
    char* end = nullptr;
    offsets.push_back(std::strtoull(at, &end, 10));
    if (end == at || (*end != ',' && *end != '\0')) return false;
    at = *end ? end + 1 : end;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ShrinkOptions options;
  bool raw = false;
  int at = 1;
  for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
    if (std::strcmp(argv[at], "--raw") == 0) {
      raw = true;
    } else if (std::strcmp(argv[at], "--prune-at") == 0 && at + 1 < argc) {
      if (!Offsets(argv[++at], options.PruneAt)) return Usage();
    } else if (std::strcmp(argv[at], "--prune-when-full") == 0 && at + 1 < argc) {
      options.PruneWhenFullAfter = std::strtol(argv[++at], nullptr, 10);
    } else {
      return Usage();
    }
  }
  if (argc - at < 2 || (raw && argc - at != 2)) return Usage();
  const char* output = argv[at++];

  testsupport::ZipWriter zip;
  std::string result;
  for (; at < argc; ++at) {
    std::string plain;
    if (!ReadWhole(argv[at], plain)) {
      std::fprintf(stderr, "shrink_zip: cannot read %s\n", argv[at]);
      return 1;
    }
    std::string shrunk = testsupport::ShrinkBytes(plain, options);
    if (raw)
      result = std::move(shrunk);
    else
      zip.Add(testsupport::ZipMember::Raw(argv[at], 1, std::move(shrunk), plain));
  }
  if (!raw) result = zip.Build();
  if (!WriteWhole(output, result)) {
    std::fprintf(stderr, "shrink_zip: cannot write %s\n", output);
    return 1;
  }
  return 0;
}
