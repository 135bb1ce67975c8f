// reduce_tool zip OUT.zip FOLDER
//
// Writes reduced members with the tests' encoder, for benchmarks: packs every file below
// FOLDER into OUT.zip, folders first, in name order, the members taking the factors 1 to 4
// in turn.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ReduceWriter.h"
#include "tests/support/ZipWriter.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int PackFolder(const fs::path& zip, const fs::path& root) {
  std::vector<fs::path> folders, files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    (entry.is_directory() ? folders : files).push_back(entry.path());
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  ZipWriter writer;
  for (const fs::path& f : folders)
    writer.Add(ZipMember::Folder(fs::relative(f, root).generic_string() + "/"));
  int factor = 0;
  for (const fs::path& f : files) {
    const std::string plain = ReadAll(f);
    factor = factor % 4 + 1;
    writer.Add(ZipMember::Raw(fs::relative(f, root).generic_string(),
                              static_cast<uint16_t>(factor + 1), Reduce(plain, factor), plain));
  }
  WriteAll(zip, writer.Build());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "zip" && argc == 4) return PackFolder(argv[2], argv[3]);
  std::fprintf(stderr, "usage: reduce_tool zip OUT.zip FOLDER\n");
  return 2;
}
