/*
 * Unpacks a ZIP archive into a target folder in two passes. The directory is read and judged
 * first, and members whose names would leave the target are dropped. Every remaining member's full
 * path is then stored in the caller's FileNames before anything reaches the disk. Only after that
 * are members unpacked in order: folders by making them, files by ExtractMember from their local
 * header offset, with each failure counted in the result.
 */
#include "archive/UnzipAll.h"

#include "archive/MemberNames.h"
#include "archive/ZipRead.h"
#include "archive/packdefs.h"
#include "archive/unzip.h"
#include "rtl/os.h"

namespace os = rtl::os;

namespace archive {

bool FolderExists(const char* path) {
  uint32_t attributes = 0;
  return os::GetAttributes(path, attributes) == os::kOk && (attributes & os::kAttrDirectory);
}

namespace {

// "C:" or "C:\": a drive, which is never made.
bool IsDrive(const std::string& path) {
  return (path.size() == 2 || (path.size() == 3 && path[2] == '\\')) && path[1] == ':';
}

}  // namespace

void ForceFolderPath(const std::string& path) {
  if (path.empty() || IsDrive(path)) return;
  // Drops the trailing "\": for "a\b\" the folder is "a\b" and its parent, cut after the last "\"
  // or ":", is "a\", which the recursion makes first.
  std::string folder = path.substr(0, path.size() - 1);
  if (folder.empty() || FolderExists(folder.c_str())) return;
  size_t cut = folder.find_last_of("\\:");
  std::string parent = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
  // A doubled trailing separator leaves the parent equal to the folder; stopping here keeps the
  // recursion from repeating forever.
  if (parent == folder) return;
  ForceFolderPath(parent);
  os::MakeFolder(folder.c_str());
}

bool ListArchiveMembers(const char* ArchiveName, ArchiveMemberList& list) {
  if (!IsZipArchive(ArchiveName)) return false;
  TZipDirEntry entry;
  try {
    for (int r = OpenZipDirectory(ArchiveName, entry); r == ReaderOk; r = NextZipEntry(entry))
      list.push_back({entry.MemberName, entry.HeaderOffset});
  } catch (...) {
    // The directory is closed before rethrowing.
    CloseZipDirectory(entry);  // nor may the archive stay open, which its caller would erase
    throw;
  }
  CloseZipDirectory(entry);
  return DirectoryReadWhole(entry);
}

ArchiveDirectory ReadArchiveDirectory(const std::string& ArchiveName) {
  ArchiveDirectory directory;
  ArchiveMemberList listed;
  directory.ReadWhole = ListArchiveMembers(ArchiveName.c_str(), listed);
  if (!directory.ReadWhole) return directory;
  for (ArchiveMemberItem& member : listed)
    if (!LeavesTargetFolder(member.Name)) directory.Members.push_back(std::move(member));
  return directory;
}

ExtractArchiveResult ExtractArchive(const std::string& ArchiveName, const std::string& TargetDir,
                                    std::vector<std::string>& FileNames, int& FileCount,
                                    std::string& CurrentFile, const MembersRecorded& recorded) {
  ExtractArchiveResult result;
  ForceFolderPath(TargetDir);
  const ArchiveDirectory directory = ReadArchiveDirectory(ArchiveName);
  if (!directory.ReadWhole) return result;
  result.DirectoryRead = true;

  struct Planned {
    uint32_t headerOffset;
    std::string full;
    bool recorded;  // else it found no slot, and is not unpacked
  };
  std::vector<Planned> planned;
  const int highBound = static_cast<int>(FileNames.size()) - 1;
  for (const ArchiveMemberItem& member : directory.Members) {
    std::string full = TargetDir + member.Name;
    // Example: with FileNames.size() 4 the high bound is 3, so FileCount 1 fills slots 2 and 3. At
    // 3 no further member gets a slot, and a negative FileCount never gets one.
    const bool slot = FileCount >= 0 && FileCount < highBound;
    if (slot) FileNames[++FileCount] = full;
    planned.push_back({member.HeaderOffset, std::move(full), slot});
  }
  result.Members = static_cast<int>(planned.size());
  if (recorded) recorded();

  for (const Planned& p : planned) {
    bool unpacked = false;
    if (p.recorded) {
      CurrentFile = p.full;
      if (!p.full.empty() && p.full.back() == '\\') {
        // A folder path longer than MaxNameLength is not made and counts as failed.
        if (p.full.size() <= static_cast<size_t>(MaxNameLength)) {
          ForceFolderPath(p.full);
          unpacked = FolderExists(p.full.c_str());
        }
      } else {
        unpacked = ExtractMember(ArchiveName.c_str(), p.full.c_str(), 0, p.headerOffset, 0, 0) ==
                   ExtractOk;
      }
    }
    // The post-increment tests the count before this failure, so only the first failed path is
    // kept.
    if (!unpacked && result.Failed++ == 0) result.FirstFailed = p.full;
  }
  return result;
}

}  // namespace archive
