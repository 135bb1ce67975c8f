// archive_extract [--results] ARCHIVE TARGETDIR
//
// A tool for tests and benchmarks. Unpacks ARCHIVE into TARGETDIR (ending in "\", relative
// to the current folder) with ExtractArchive and prints every recorded path, one a line,
// then "count N", and "failed F" when F of the members did not unpack (the first of them is
// named on standard error). With --results it walks the directory itself and hands every
// member, folders too, to ExtractMember alone, printing "RESULT<TAB>NAME" per member; a
// member with a ".." component, against which only ExtractArchive guards, is printed
// "skipped" instead. Exit status:
//   0  every member unpacked (with --results: whatever the members' results);
//   1  the directory is damaged or cannot be read: it was not read whole. Without --results
//      nothing is unpacked then; with --results the members listed before the damage are
//      handed on and printed first. Also when an exception ends the run;
//   2  bad arguments;
//   3  without --results: members did not unpack.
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
  const ExtractArchiveResult result =
      ExtractArchive(archive, target, fileNames, fileCount, currentFile);
  if (!result.DirectoryRead) {
    std::fprintf(stderr, "archive_extract: the directory of %s is damaged or cannot be read\n",
                 archive.c_str());
    return 1;
  }
  for (int i = 1; i <= fileCount; ++i) std::printf("%s\n", fileNames[i].c_str());
  std::printf("count %d\n", fileCount);
  if (result.Failed == 0) return 0;
  std::printf("failed %d\n", result.Failed);
  std::fprintf(stderr, "archive_extract: %d of %d members did not unpack, the first: %s\n",
               result.Failed, result.Members, result.FirstFailed.c_str());
  return 3;
}

int ExtractEach(const std::string& archive, const std::string& target) {
  ArchiveMemberList members;
  TZipDirEntry entry;
  int r = OpenZipDirectory(archive.c_str(), entry);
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
  if (DirectoryReadWhole(entry)) return 0;
  std::fprintf(stderr, "archive_extract: the directory of %s is damaged or cannot be read\n",
               archive.c_str());
  return 1;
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
