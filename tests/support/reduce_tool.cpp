// reduce_tool zip OUT.zip FOLDER | reduce_tool seeds FOLDER
//
// Writes reduced members with the tests' encoder, for benchmarks and fuzzing. "zip" packs
// every file below FOLDER into OUT.zip, folders first, in name order, the members taking
// the factors 1 to 4 in turn. "seeds" writes the fuzz target unreduce_fuzz's seed inputs
// (a flags byte, the size in 3 bytes, the CRC-32 in 4, then the member's data) into FOLDER.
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

int WriteSeeds(const fs::path& folder) {
  fs::create_directories(folder);
  std::string words;
  for (int i = 0; words.size() < 40000; ++i) words += i % 7 ? "okno plik \x90 " : "tabela\r\n";
  const std::string inputs[] = {"", "x", words.substr(0, 3000), PseudoRandomBytes(3000),
                                std::string(2000, '\x90') + words.substr(0, 20000)};
  const FollowerChoice choices[] = {FollowerChoice::Best, FollowerChoice::Empty,
                                    FollowerChoice::Full};
  int n = 0;
  for (int factor = 1; factor <= 4; ++factor) {
    for (size_t i = 0; i < std::size(inputs); ++i) {
      const FollowerChoice choice = choices[(i + factor) % 3];
      const std::string& plain = inputs[i];
      const uint32_t size = static_cast<uint32_t>(plain.size()), crc = Crc32Of(plain);
      // Members with a descriptor; those whose local header leaves the sizes 0 fail the CRC.
      const bool descriptor = (i + factor) % 3 == 0, zeroSizes = descriptor && factor % 2 == 0;
      std::string seed(
          1, static_cast<char>((factor - 1) | (descriptor ? 4 : 0) | (zeroSizes ? 8 : 0)));
      for (int k = 0; k < 3; ++k) seed.push_back(static_cast<char>(size >> (8 * k)));
      for (int k = 0; k < 4; ++k) seed.push_back(static_cast<char>(crc >> (8 * k)));
      seed += Reduce(plain, factor, choice);
      char name[32];
      std::snprintf(name, sizeof name, "seed-%02d", n++);
      WriteAll(folder / name, seed);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "zip" && argc == 4) return PackFolder(argv[2], argv[3]);
  if (mode == "seeds" && argc == 3) return WriteSeeds(argv[2]);
  std::fprintf(stderr, "usage: reduce_tool zip OUT.zip FOLDER | reduce_tool seeds FOLDER\n");
  return 2;
}
