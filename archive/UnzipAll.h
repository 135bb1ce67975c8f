// Whole-archive extraction: unpacks every member of a ZIP archive into a target folder, in
// the order of the central directory, and records the full path of every member.
//
// GUI thread only, one call at a time: the thread's messages are dispatched while members
// are unpacked, so the caller's handlers may read the installed-path list meanwhile but
// must not start another extraction.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace archive {

// One directory entry as the whole-archive extraction keeps it.
struct ArchiveMemberItem {
  std::string Name;       // MemberName: "\" separators, a folder's name ends in "\"
  uint32_t HeaderOffset;  // of the member's local header
};
// Directory order, duplicates kept.
using ArchiveMemberList = std::vector<ArchiveMemberItem>;

// What became of the archive and of the members that ExtractArchive did not pass over. A
// member did not unpack when it is a file whose extraction gave a result other than 0, a
// folder that does not exist afterwards, or a member that found no slot in FileNames (and
// so was not unpacked).
struct ExtractArchiveResult {
  bool DirectoryRead = false;  // the directory was read whole (ReadArchiveDirectory)
  int Members = 0;             // the members not passed over
  int Failed = 0;              // of them, the ones that did not unpack
  std::string FirstFailed;     // the full path of the first of those; empty when none failed
};

// Called once every member is recorded, before the first one is unpacked.
using MembersRecorded = std::function<void()>;

// Unpacks the archive ArchiveName into TargetDir (which ends in "\"), and returns what became
// of it. The target folder is made first, whatever the archive. Then the directory is read
// and judged (ReadArchiveDirectory): one not read whole (a damaged or missing archive)
// leaves everything else as it was: nothing is recorded or unpacked, and DirectoryRead is
// false.
//
// Otherwise every member not passed over is recorded before any is unpacked: for each, in
// directory order, FileCount is incremented and TargetDir + the member's name stored in
// FileNames[FileCount]. Slot 0 is never written; FileNames.size() - 1 is the high bound: a
// member that would need a slot beyond it is not unpacked (nothing could ever remove it).
// Then recorded (when given)
// is called, so the caller can keep the paths before anything reaches the disk, and the
// members are unpacked in turn, CurrentFile set to each one's path first, whatever its
// outcome. Failures are counted in the result. Exceptions pass through, the paths recorded:
// rtl::EInOutError (archive size unknown, a partly written file that cannot be deleted),
// rtl::EOutOfMemory, and whatever recorded raises (then nothing is unpacked); a member they
// interrupt leaves no file.
ExtractArchiveResult ExtractArchive(const std::string& ArchiveName, const std::string& TargetDir,
                                    std::vector<std::string>& FileNames, int& FileCount,
                                    std::string& CurrentFile,
                                    const MembersRecorded& recorded = nullptr);

// Appends one item per directory entry read. True when the directory was read whole
// (DirectoryReadWhole). False, with nothing appended, when the file is no archive or its
// directory cannot be opened; false, with the entries read before it, at a damaged header.
bool ListArchiveMembers(const char* ArchiveName, ArchiveMemberList& list);

// An archive's directory as the whole-archive extraction judges and uses it.
struct ArchiveDirectory {
  bool ReadWhole = false;  // ListArchiveMembers
  // When read whole: the members, in directory order, but those passed over because they
  // would leave the target folder (LeavesTargetFolder); otherwise none.
  ArchiveMemberList Members;
};

// Reads ArchiveName's directory. The judgement ExtractArchive makes before it records
// anything, for a caller that must know it before it touches anything: a directory not read
// whole, or without members, installs nothing. Raises what ListArchiveMembers raises.
ArchiveDirectory ReadArchiveDirectory(const std::string& ArchiveName);

// True when path is an existing folder.
bool FolderExists(const char* path);

// Creates every missing folder of path (which ends in "\"), outermost first; failures are
// ignored. Only a drive ("C:" or "C:\") or an empty path ends the walk: short relative
// names ("o\") are made like any other.
void ForceFolderPath(const std::string& path);

}  // namespace archive
