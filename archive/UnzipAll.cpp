#include "archive/UnzipAll.h"

#include "archive/ZipRead.h"
#include "archive/unzip.h"
#include "archive/unzip_paths.h"
#include "rtl/os.h"

namespace os = rtl::os;

namespace archive {
namespace {

// The name buffers of the directory reader and the member extraction.
constexpr size_t MaxPath = 259;

}  // namespace

bool HasParentStep(const std::string& name) {
  size_t start = 0;
  for (;;) {
    size_t end = name.find('\\', start);
    if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
      return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

bool LeavesTargetFolder(const std::string& name) {
  return HasParentStep(name) || name.find(':') != std::string::npos || HasDeviceComponent(name);
}

bool FolderExists(const char* path) {
  uint32_t attributes = 0;
  return os::GetAttributes(path, attributes) == os::kOk && (attributes & os::kAttrDirectory);
}

void ForceFolderPath(const std::string& path) {
  if (path.empty()) return;
  std::string folder = path.substr(0, path.size() - 1);
  if (folder.size() < 3 || FolderExists(folder.c_str())) return;
  size_t cut = folder.find_last_of("\\:");
  std::string parent = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
  if (parent == folder) return;
  ForceFolderPath(parent);
  os::MakeFolder(folder.c_str());
}

void ListArchiveMembers(const char* ArchiveName, ArchiveMemberList& list) {
  if (!IsZipArchive(ArchiveName)) return;
  TZipDirEntry entry;
  for (int r = OpenZipDirectory(ArchiveName, entry); r == ReaderOk; r = NextZipEntry(entry))
    list.push_back({entry.MemberName, entry.HeaderOffset});
  CloseZipDirectory(entry);
}

ExtractArchiveResult ExtractArchive(const std::string& ArchiveName, const std::string& TargetDir,
                                    std::vector<std::string>& FileNames, int& FileCount,
                                    std::string& CurrentFile) {
  ExtractArchiveResult result;
  ArchiveMemberList members;
  ForceFolderPath(TargetDir);
  ListArchiveMembers(ArchiveName.c_str(), members);
  const int highBound = static_cast<int>(FileNames.size()) - 1;
  for (const ArchiveMemberItem& member : members) {
    if (LeavesTargetFolder(member.Name)) continue;
    ++result.Members;
    std::string full = TargetDir + member.Name;
    bool unpacked = false;
    if (FileCount >= 0 && FileCount < highBound) {  // else no slot to record it in
      FileNames[++FileCount] = full;
      CurrentFile = full;
      if (!full.empty() && full.back() == '\\') {
        if (full.size() <= MaxPath) {
          ForceFolderPath(full);
          unpacked = FolderExists(full.c_str());
        }
      } else {
        unpacked = ExtractMember(ArchiveName.c_str(), full.c_str(), 0, member.HeaderOffset, 0, 0) ==
                   ExtractOk;
      }
    }
    if (!unpacked && result.Failed++ == 0) result.FirstFailed = full;
  }
  return result;
}

}  // namespace archive
