// Whole-archive extraction: unpacks every member of a ZIP archive into a target folder, in
// the order of the central directory, and records the full path of every member.
//
// GUI thread only, one call at a time: the thread's messages are dispatched while members
// are unpacked, so the caller's handlers may read the installed-path list meanwhile but
// must not start another extraction.
#pragma once

#include <cstdint>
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

// What became of the members that ExtractArchive did not pass over. A member did not unpack
// when it is a file whose extraction gave a result other than 0, a folder that does not
// exist afterwards, or a member that found no slot in FileNames (and so was not unpacked).
struct ExtractArchiveResult {
  int Members = 0;          // the members not passed over
  int Failed = 0;           // of them, the ones that did not unpack
  std::string FirstFailed;  // the full path of the first of those; empty when none failed
};

// Unpacks the archive ArchiveName into TargetDir (which ends in "\"). Before each member,
// FileCount is incremented and TargetDir + the member's name is stored in
// FileNames[FileCount] and in CurrentFile, whatever the member's outcome. Slot 0 is never
// written; FileNames.size() - 1 is the high bound: a member that would need a slot beyond
// it is not unpacked (nothing could ever remove it). Members that would leave the target
// folder (LeavesTargetFolder) are passed over unrecorded. Failures are counted in the
// result, which callers may ignore. Exceptions pass through: rtl::EInOutError (archive size
// unknown, a partly written file that cannot be deleted), rtl::EOutOfMemory; a member they
// interrupt leaves no file.
ExtractArchiveResult ExtractArchive(const std::string& ArchiveName, const std::string& TargetDir,
                    std::vector<std::string>& FileNames, int& FileCount,
                    std::string& CurrentFile);

// Appends one item per directory entry; nothing when the file is no archive or its
// directory cannot be opened.
void ListArchiveMembers(const char* ArchiveName, ArchiveMemberList& list);

// True when path is an existing folder.
bool FolderExists(const char* path);

// Creates every missing folder of path (which ends in "\"), outermost first; failures are
// ignored. A drive, a root or a relative name of one or two characters is never created.
void ForceFolderPath(const std::string& path);

// True when a member name has a ".." component: a step out of the target folder.
bool HasParentStep(const std::string& name);

// True when a member name would leave the target folder: a ".." component, a ":" in any
// place (on Windows a drive, "D:" or "C:..", that moves the folder walk elsewhere, or a
// stream of a file, "f.txt:s"), or a component that Windows opens as a device ("COM1",
// "nul.txt": see HasDeviceComponent), whose bytes would go to the device.
bool LeavesTargetFolder(const std::string& name);

}  // namespace archive
