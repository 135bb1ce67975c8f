// One archive extracted member-wise into a fuzzing process's scratch folder, as every
// decoder's target does it: the archive is written there, its first member extracted, and a
// failed member must leave no file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/unzip.h"
#include "fuzz/WorkFolder.h"

inline int ExtractOneMember(const WorkFolder& work, const std::string& archive) {
  const std::string zip = (work.Path() / "m.zip").string();
  const std::string out = (work.Path() / "out.bin").string();
  FILE* f = std::fopen(zip.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(archive.data(), 1, archive.size(), f);
  std::fclose(f);
  const int r = archive::ExtractMember(zip.c_str(), out.c_str(), 0, 0, 0, 0);
  if (r != archive::ExtractOk && std::filesystem::exists(out)) std::abort();
  std::filesystem::remove(out);
  return r;
}
