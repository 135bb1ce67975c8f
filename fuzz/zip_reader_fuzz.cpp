// Hostile archives for the directory reader, the member extraction and the whole-archive
// extraction: nothing may crash, read or write out of bounds, leave a failed member's file
// behind, or make anything outside the target folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/UnzipAll.h"
#include "archive/ZipRead.h"
#include "archive/unzip.h"
#include "fuzz/WorkFolder.h"

namespace fs = std::filesystem;
using namespace archive;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const WorkFolder folder("vorlek-fuzz");
  static const fs::path& work = folder.Path();
  static const std::string zip = (work / "f.zip").string();
  static const std::string out = (work / "out.bin").string();
  static const std::string target = (work / "t").string() + "\\";
  const fs::path before = fs::current_path();
  FILE* f = std::fopen(zip.c_str(), "wb");
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  TZipDirEntry entry;
  std::vector<uint32_t> offsets;
  for (int r = OpenZipDirectory(zip.c_str(), entry); r == ReaderOk && offsets.size() < 64;
       r = NextZipEntry(entry))
    offsets.push_back(entry.HeaderOffset);
  CloseZipDirectory(entry);
  for (uint32_t offset : offsets) {
    int r = ExtractMember(zip.c_str(), out.c_str(), 0, offset, 0, 0);
    if (r != ExtractOk && fs::exists(out)) std::abort();
    fs::remove(out);
  }

  std::vector<std::string> fileNames(65);
  int fileCount = 0;
  std::string currentFile;
  const bool read = ExtractArchive(zip, target, fileNames, fileCount, currentFile).DirectoryRead;
  if (fs::current_path() != before) std::abort();
  // Of a directory not read whole nothing is recorded or unpacked.
  std::error_code ec;
  if (!read && (fileCount != 0 || (fs::exists(work / "t", ec) && !fs::is_empty(work / "t", ec))))
    std::abort();
  for (const auto& made : fs::directory_iterator(work))
    if (made.path().filename() != "f.zip" && made.path().filename() != "t") std::abort();
  fs::remove_all(work / "t", ec);
  return 0;
}
