// archive_extract [--results] ARCHIVE TARGETDIR
//
// A tool for tests and benchmarks. Unpacks ARCHIVE into TARGETDIR (ending in "\", relative
// to the current folder) with ExtractArchive and prints every recorded path, one a line,
// then "count N". With --results it walks the directory itself and hands every member,
// folders too, to ExtractMember alone, printing "RESULT<TAB>NAME" per member; a member with a
// ".." component, against which only ExtractArchive guards, is printed "skipped" instead.
// Exit status 0 whatever the members' results, 1 when the archive's directory cannot be
// read (without --results: read whole, as the whole-archive extraction judges it, and then
// nothing is unpacked) or an exception ends the run, 2 on bad arguments.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "archive/MemberNames.h"
#include "archive/UnzipAll.h"
#include "archive/ZipRead.h"
#include "archive/unzip.h"

using namespace archive;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: archive_extract [--results] ARCHIVE TARGETDIR\n");
  return 2;
}

int ExtractWhole(const std::string& archive, const std::string& target) {
  ArchiveMemberList members;
  ListArchiveMembers(archive.c_str(), members);
  std::vector<std::string> fileNames(members.size() + 1);
  int fileCount = 0;
  std::string currentFile;
  if (!ExtractArchive(archive, target, fileNames, fileCount, currentFile).DirectoryRead) {
    std::fprintf(stderr, "archive_extract: the directory of %s is damaged or cannot be read\n",
                 archive.c_str());
    return 1;
  }
  for (int i = 1; i <= fileCount; ++i) std::printf("%s\n", fileNames[i].c_str());
  std::printf("count %d\n", fileCount);
  return 0;
}

int ExtractEach(const std::string& archive, const std::string& target) {
  ArchiveMemberList members;
  TZipDirEntry entry;
  int r = OpenZipDirectory(archive.c_str(), entry);
  if (r != ReaderOk && r != ReaderEnd) {
    std::fprintf(stderr, "archive_extract: cannot read the directory of %s (%d)\n",
                 archive.c_str(), r);
    return 1;
  }
  for (; r == ReaderOk; r = NextZipEntry(entry))
    members.push_back({entry.MemberName, entry.HeaderOffset});
  CloseZipDirectory(entry);

  ForceFolderPath(target);
  for (const ArchiveMemberItem& member : members) {
    if (HasParentStep(member.Name)) {
      std::printf("skipped\t%s\n", member.Name.c_str());
      continue;
    }
    const std::string full = target + member.Name;
    const int result = ExtractMember(archive.c_str(), full.c_str(), 0, member.HeaderOffset, 0, 0);
    std::printf("%d\t%s\n", result, member.Name.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool results = argc > 1 && std::strcmp(argv[1], "--results") == 0;
  int first = results ? 2 : 1;
  if (argc - first != 2 || argv[first][0] == '\0' || argv[first + 1][0] == '\0') return Usage();
  try {
    return results ? ExtractEach(argv[first], argv[first + 1])
                   : ExtractWhole(argv[first], argv[first + 1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "archive_extract: %s\n", e.what());
    return 1;
  }
}
