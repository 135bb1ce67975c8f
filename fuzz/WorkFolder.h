// The scratch folder of one fuzzing process: made at the first input, removed at exit. In
// memory where the system has /dev/shm: every input writes and erases files, and on a disk
// that costs more than most decoding (some 3 ms a member here, against 0.05 ms).
#pragma once

#include <unistd.h>  // mkdtemp

#include <cstdlib>
#include <filesystem>
#include <string>

class WorkFolder {
 public:
  explicit WorkFolder(const char* stem) {
    for (const char* parent : {"/dev/shm/", "/tmp/"}) {
      std::string name = parent + std::string(stem) + "-XXXXXX";
      if (mkdtemp(name.data())) {
        path_ = name;
        return;
      }
    }
    std::abort();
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
