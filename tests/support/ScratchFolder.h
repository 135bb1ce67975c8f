// A fresh folder for one test, removed with everything in it afterwards. While it lives
// it is the process's current folder, so tests work with relative "\" paths on every host.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Writes or reads a whole file; name relative to the scratch folder, "\" or "/".
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::filesystem::path Host(const std::string& name) const;
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace testsupport
