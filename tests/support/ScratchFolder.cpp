/*
 * Gives a test a fresh folder under the temp folder and makes it the current folder while the
 * object lives. The destructor steps back to the previous folder and deletes the scratch folder
 * with its contents. The file helpers resolve names inside it.
 */
#include "tests/support/ScratchFolder.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

ScratchFolder::ScratchFolder() {
  previous_ = fs::current_path();
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = fs::temp_directory_path() / ("vorlek-test-" + std::to_string(rd()));
    std::error_code ec;
    // create_directory reports false for a name already taken, so a clash just draws another
    // number, up to 100 times.
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      fs::current_path(path_);
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch folder");
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // All errors go to ec, so the destructor never throws; the previous folder is restored before
  // removal.
  fs::current_path(previous_, ec);
  // Read-only files left by a test must not keep the folder alive.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

fs::path ScratchFolder::Host(const std::string& name) const {
  std::string n = name;
  // Backslashes become slashes, so names with either separator split into the same subfolders.
  for (char& c : n)
    if (c == '\\') c = '/';
  return path_ / fs::path(n);
}

void ScratchFolder::WriteFile(const std::string& name, const std::string& bytes) const {
  fs::path p = Host(name);
  // Missing parent folders are created, and an existing file is overwritten.
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string ScratchFolder::ReadFile(const std::string& name) const {
  std::ifstream in(Host(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ScratchFolder::Exists(const std::string& name) const {
  std::error_code ec;
  return fs::exists(Host(name), ec);
}

}  // namespace testsupport
