// The scratch folder of one fuzzing process: made at the first input, removed at exit.
#pragma once

#include <unistd.h>  // mkdtemp

#include <cstdlib>
#include <filesystem>
#include <string>

class WorkFolder {
 public:
  explicit WorkFolder(const char* stem) {
    std::string name = std::string("/tmp/") + stem + "-XXXXXX";
    if (!mkdtemp(name.data())) std::abort();
    path_ = name;
  }
  ~WorkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};
