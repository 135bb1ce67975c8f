// The extraction core: ExtractMember, the shared state's operations, the stored method and
// the method table that dispatches a member's data to its decoder.
#include "archive/unzip.h"

#include <cstring>
#include <exception>
#include <string>

#include "archive/Crc32.h"
#include "archive/MemberNames.h"
#include "archive/ZipRead.h"
#include "archive/decoders.h"
#include "archive/packdefs.h"
#include "archive/unzip_host.h"
#include "archive/unzip_paths.h"
#include "archive/unzip_state.h"
#include "rtl/Memory.h"
#include "rtl/SysUtils.h"

namespace os = rtl::os;

namespace archive {

ExtractionState State;

namespace {

// An extraction whose last pump is older than this counts as abandoned.
constexpr uint32_t BusyTimeout = 60000;
constexpr uint16_t FlagEncrypted = 0x0001;
constexpr uint16_t FlagDataDescriptor = 0x0008;
// What the reader takes of a data descriptor: its signature and the CRC.
constexpr int32_t DescriptorBytesRead = 8;
constexpr uint16_t AbortAnswer = 0xFFFF;

// One line per method that has a decoder; SupportedMethodMask follows from it.
struct MethodDecoder {
  uint16_t Method;
  int (*Decode)(uint16_t method);
};
constexpr MethodDecoder MethodTable[] = {
    {0, [](uint16_t) { return CopyStoredMember(); }},
    {1, [](uint16_t) { return ExpandShrunkMember(); }},
    {2, ExpandReducedMember},
    {3, ExpandReducedMember},
    {4, ExpandReducedMember},
    {5, ExpandReducedMember},
    {6, [](uint16_t) { return ExplodeMember(); }},
    {8, [](uint16_t) { return InflateMember(); }},
};

constexpr bool MethodsFitTheMask() {
  for (const auto& entry : MethodTable)
    if (entry.Method >= 32) return false;
  return true;
}
static_assert(MethodsFitTheMask(), "the mask has a bit for methods 0 to 31 only");

constexpr uint32_t MaskOfMethodTable() {
  uint32_t mask = 0;
  for (const auto& entry : MethodTable) mask |= 1u << entry.Method;
  return mask;
}

int Decode(uint16_t method) {
  for (const auto& entry : MethodTable)
    if (entry.Method == method) return entry.Decode(method);
  return ExtractUnsupported;
}

// The member's output window, and what must not outlive the call when an exception leaves
// ExtractMember: the window itself and the open archive. ExtractInProgress is left to the
// caller, which clears it only on a return.
class MemberScope {
 public:
  MemberScope() : window_(static_cast<uint8_t*>(rtl::AllocateZeroed(OutputWindowSize))) {
    State.OutputWindow = window_;
  }
  ~MemberScope() {
    try {
      if (State.ArchiveFile.IsOpen()) State.ArchiveFile.Close();  // its error is of no use
    } catch (...) {  // may run while an exception unwinds: never raise again
    }
    State.OutputWindow = nullptr;
    State.OutputLimited = false;  // a decoder driven on its own writes unlimited
    rtl::Release(window_);
  }
  MemberScope(const MemberScope&) = delete;
  MemberScope& operator=(const MemberScope&) = delete;

 private:
  uint8_t* window_;
};

// The output file from its creation on. An exception that leaves ExtractMember meanwhile
// (out of memory in a decoder, say) takes the file with it: a truncated file would pass for
// an unpacked one. Returns settle the file's fate themselves. Never raises, since it runs
// while an exception unwinds; an erase that fails then is passed over.
class CreatedOutput {
 public:
  explicit CreatedOutput(const char* name) : name_(name), exceptions_(std::uncaught_exceptions()) {}
  ~CreatedOutput() {
    if (std::uncaught_exceptions() <= exceptions_) return;
    try {
      if (State.OutputFile.IsOpen()) os::Close(State.OutputFile);
      os::EraseFile(name_);
    } catch (...) {
    }
  }
  CreatedOutput(const CreatedOutput&) = delete;
  CreatedOutput& operator=(const CreatedOutput&) = delete;

 private:
  const char* name_;
  int exceptions_;
};

uint16_t* NoticeWord() { return reinterpret_cast<uint16_t*>(&State.LastPercent); }

void SendNotice(uint16_t* word) {
  host::SendProgressNotice(State.NotifyWindow, State.NotifyId, word);
}

// Walks the output name's folders from the current folder (from a drive's root for a name
// with a drive letter), entering each and creating the missing ones, then comes back to the
// folder it started from: later members and relative names still resolve where the caller
// meant. Without a way back there is no walk.
void WalkOutputFolders(const char* name) {
  std::string start;
  if (os::CurrentFolder(start) != os::kOk) return;
  char work[MaxNameLength + 1];
  std::strcpy(work, name);
  const char* lastSeparator = std::strrchr(work, '\\');
  const char* fileStart = lastSeparator ? lastSeparator + 1 : nullptr;

  char* component = NextPathToken(work, '\\');
  if (component && component[0] != '\0' && component[1] == ':') {
    const char root[] = {component[0], ':', '\\', '\0'};
    EnterFolder(root);
    component = NextPathToken(nullptr, '\\');
  }
  while (component && component != fileStart) {
    if (EnterFolder(component) != 0 && (MakeFolder(component) != 0 || EnterFolder(component) != 0))
      break;
    component = NextPathToken(nullptr, '\\');
  }
  os::ChangeFolder(start.c_str());
}

// The data descriptor's CRC, read through the bit reader: its signature is taken as
// present and skipped unseen.
uint32_t ReadDescriptorCrc(uint16_t method) {
  if (method == 0)
    ResetBitReader();  // the stored copy read the archive directly, up to the descriptor
  else
    DropBits(State.BitCount % 8);
  for (int i = 0; i < 2; ++i) {
    NeedBits(16);
    DropBits(16);
  }
  NeedBits(16);
  uint32_t low = State.BitBuffer & 0xFFFF;
  DropBits(16);
  NeedBits(16);
  uint32_t high = State.BitBuffer & 0xFFFF;
  DropBits(16);
  return low | (high << 16);
}

// From an open archive on: everything ExtractMember does once the busy guard and the
// window are behind it. Leaves the archive open on early returns; the scope closes it.
int ExtractOpenMember(const char* OutName, uint16_t Attr, uint32_t Offset, uintptr_t NotifyWindow,
                      int16_t NotifyId) {
  // The central header's Zip64 marker: the true offset is in an extra field this reader
  // does not take.
  if (Offset == Zip64Marker) return ExtractUnsupported;
  uint8_t* bytes = State.InputBuffer;
  uint32_t got = 0;
  if (State.ArchiveFile.Seek(Offset) != os::kOk) return ExtractArchiveError;
  if (State.ArchiveFile.Read(bytes, LocalHeader::Size, got) != os::kOk ||
      got != LocalHeader::Size || !HasSignature(bytes, LocalHeaderSignature))
    return ExtractArchiveError;

  const LocalHeader header = LocalHeader::Decode(bytes);
  // Sizes the signed 32-bit state cannot hold, the Zip64 marker among them whatever the
  // extra field says: every such member is refused alike, before anything is made.
  if (header.CompressedSize > INT32_MAX || header.UncompressedSize > INT32_MAX)
    return ExtractUnsupported;
  const uint32_t dataStart = Offset + header.DataOffset();  // a 32-bit sum
  const uint32_t packedTime = header.DosDateTime;
  const uint16_t method = header.Method;
  State.MemberFlags = header.Flags;
  State.CompressedSize = static_cast<int32_t>(header.CompressedSize);
  State.UncompressedSize = static_cast<int32_t>(header.UncompressedSize);
  uint32_t expectedCrc = header.Crc;
  if ((State.MemberFlags & FlagDataDescriptor) && method != 0 && State.CompressedSize == 0) {
    State.CompressedSize = State.UncompressedSize = UnknownSizeSentinel;
    expectedCrc = 0;
  }
  if (method >= 32 || !(SupportedMethodMask() & (1u << method))) return ExtractUnsupported;
  if (State.MemberFlags & FlagEncrypted) return ExtractEncrypted;

  State.BytesRead = 0;
  if (State.ArchiveFile.Seek(dataStart) != os::kOk) return ExtractArchiveError;

  // A name that does not fit the name buffer is refused, never cut or overrun.
  const size_t length = std::strlen(OutName);
  const bool appendSeparator =
      (Attr & FolderAttribute) && length > 0 && OutName[length - 1] != '\\';
  if (length + appendSeparator > MaxNameLength) return ExtractWriteError;
  char name[MaxNameLength + 1];
  std::memcpy(name, OutName, length + 1);
  if (appendSeparator) std::strcpy(name + length, "\\");
  const bool isFolder = name[0] != '\0' && name[std::strlen(name) - 1] == '\\';
  // Such names lead out of the output's folder, or to a device instead of a file.
  if (IsRefusedOutputName(name)) return ExtractWriteError;

  uint32_t created = isFolder ? os::kPathNotFound : os::CreateReadWrite(name, State.OutputFile);
  if (created == os::kPathNotFound) {
    WalkOutputFolders(name);
    if (isFolder) return ExtractOk;
    created = os::CreateReadWrite(name, State.OutputFile);
  }
  if (created != os::kOk) return ExtractWriteError;
  CreatedOutput output(name);

  State.InputExhausted = false;
  State.NotifyWindow = NotifyWindow;
  State.NotifyId = NotifyId;
  PumpMessages();
  State.LastPercent = 0;
  if (State.NotifyWindow != 0) SendNotice(NoticeWord());  // its answer is not examined

  State.RunningCrc = kCrc32Preset;
  State.OutputLimited = !(State.MemberFlags & FlagDataDescriptor);
  State.OutputOverrun = false;
  State.BytesWritten = 0;
  int result = Decode(method);
  // More output than the header declares: damaged, whatever the decoder made of it.
  if (State.OutputOverrun) result = ExtractCrcError;
  if (result == ExtractOk && (State.MemberFlags & FlagDataDescriptor))
    expectedCrc = ReadDescriptorCrc(method);
  State.RunningCrc = ~State.RunningCrc;

  State.ArchiveFile.Close();
  SetOutputFileTime(State.OutputFile, packedTime);
  os::Close(State.OutputFile);

  if (result != ExtractOk) {
    if (uint32_t error = os::EraseFile(name); error != os::kOk) throw rtl::EInOutError(error);
    return result;
  }
  if (expectedCrc != State.RunningCrc) {
    os::EraseFile(name);
    return ExtractCrcError;
  }
  State.LastPercent = 100;
  if (State.NotifyWindow != 0) SendNotice(NoticeWord());
  if (static_cast<uint16_t>(State.LastPercent) == AbortAnswer) {
    os::EraseFile(name);
    return ExtractUserAbort;
  }
  SetOutputAttributes(OutName, Attr);
  return ExtractOk;
}

}  // namespace

uint32_t SupportedMethodMask() { return MaskOfMethodTable(); }

int ExtractMember(const char* ZipName, const char* OutName, uint16_t Attr, uint32_t Offset,
                  uintptr_t NotifyWindow, int16_t NotifyId) {
  State.AbortRequested = false;
  if (State.ExtractInProgress) {
    int64_t age = static_cast<int64_t>(os::TickCount()) - static_cast<int64_t>(State.LastPumpTick);
    if (State.LastPumpTick == 0 || (age < 0 ? -age : age) <= BusyTimeout) return ExtractBusy;
    State.ExtractInProgress = false;  // the earlier extraction was abandoned
  }
  State.ExtractInProgress = true;
  int result;
  {
    MemberScope scope;
    if (State.ArchiveFile.Open(ZipName) != os::kOk) {
      result = ExtractReadError;
    } else {
      result = ExtractOpenMember(OutName, Attr, Offset, NotifyWindow, NotifyId);
    }
  }
  State.ExtractInProgress = false;
  return result;
}

void ResetBitReader() {
  State.InputPos = 0;
  State.InputLast = -1;
  State.BitBuffer = 0;
  State.BitCount = 0;
  State.WindowPos = 0;
}

void FillInputBuffer() {
  // Refills stop a little past the member's data, but not before a data descriptor behind
  // it is in: data that ends 3 to 7 bytes short of a block boundary leaves the CRC for
  // the next block.
  int64_t readable = static_cast<int64_t>(State.CompressedSize) + 2;
  if (State.MemberFlags & FlagDataDescriptor) readable += DescriptorBytesRead;
  if (State.BytesRead > readable) {
    State.InputExhausted = true;
    State.InputLast = InputBufferSize - 1;
    State.InputPos = 0;
    return;
  }
  PumpMessages();
  ReportProgress();
  uint32_t got = 0;
  if (State.ArchiveFile.Read(State.InputBuffer, InputBufferSize, got) != os::kOk || got == 0) {
    got = InputBufferSize;  // the buffer's old contents are served again
    State.InputExhausted = true;
  }
  int64_t total = static_cast<int64_t>(State.BytesRead) + got;
  State.BytesRead = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
  State.InputLast = static_cast<int32_t>(got) - 1;
  State.InputPos = 0;
}

bool FlushWindow(uint16_t n) {
  uint32_t count = n > OutputWindowSize ? OutputWindowSize : n;
  if (State.OutputLimited) {
    const int64_t room = State.UncompressedSize - State.BytesWritten;
    if (count > room) {
      count = room > 0 ? static_cast<uint32_t>(room) : 0;
      State.OutputOverrun = true;
    }
  }
  State.BytesWritten += count;
  uint32_t put = 0;
  bool written =
      os::Write(State.OutputFile, State.OutputWindow, count, put) == os::kOk && put == count;
  UpdateCrc32(State.OutputWindow, static_cast<int32_t>(count));
  return written && !State.OutputOverrun;
}

void UpdateCrc32(const void* data, int32_t n) { UpdateCrc32(State.RunningCrc, data, n); }

void PumpMessages() {
  State.LastPumpTick = os::TickCount();
  host::DispatchPendingMessages(State.NotifyWindow);
}

void ReportProgress() {
  if (State.CompressedSize == 0) return;
  // In 64 bits the product cannot overflow, so one exact computation serves every size.
  int64_t p = static_cast<int64_t>(State.BytesRead) * 100 / State.CompressedSize;
  if (p > 100) p = 100;
  if (p < 0) p = 0;  // only a negative size from a damaged header gets here
  if (p == State.LastPercent) return;
  State.LastPercent = static_cast<int16_t>(p);
  if (State.NotifyWindow != 0) {
    uint16_t word = static_cast<uint16_t>(p);
    SendNotice(&word);
    State.AbortRequested = word == AbortAnswer;
  } else if (State.NotifyId != 0) {
    State.AbortRequested = host::AbortKeyDown(State.NotifyId);
  }
}

int CopyStoredMember() {
  while (State.BytesRead < State.CompressedSize && !State.AbortRequested) {
    int32_t left = State.CompressedSize - State.BytesRead;
    uint32_t n = left < OutputWindowSize ? static_cast<uint32_t>(left) : OutputWindowSize;
    uint32_t got = 0;
    if (State.ArchiveFile.Read(State.OutputWindow, n, got) != os::kOk || got < n)
      return ExtractReadError;
    if (!FlushWindow(static_cast<uint16_t>(n))) return ExtractWriteError;
    State.BytesRead += static_cast<int32_t>(n);
    PumpMessages();
    ReportProgress();
  }
  return State.AbortRequested ? ExtractUserAbort : ExtractOk;
}

// Paths, times and attributes.

char* NextPathToken(char* s, char sep) {
  static char* saved = nullptr;
  if (s) saved = s;
  if (!saved) return nullptr;
  char* component = saved;
  char* found = std::strchr(saved, sep);
  if (found) {
    *found = '\0';
    saved = found + 1;
  } else {
    saved = nullptr;
  }
  return component;
}

uint32_t EnterFolder(const char* name) { return os::ChangeFolder(name); }

uint32_t MakeFolder(const char* name) { return os::MakeFolder(name); }

DosDateTimeFields UnpackDosDateTime(uint32_t packed) {
  const uint16_t time = static_cast<uint16_t>(packed & 0xFFFF);
  const uint16_t date = static_cast<uint16_t>(packed >> 16);
  return {static_cast<uint16_t>((date >> 9) + 1980), static_cast<uint16_t>((date >> 5) & 15),
          static_cast<uint16_t>(date & 31),          static_cast<uint16_t>(time >> 11),
          static_cast<uint16_t>((time >> 5) & 63),   static_cast<uint16_t>((time & 31) * 2)};
}

void SetOutputFileTime(os::File file, uint32_t packed) {
  DosDateTimeFields f = UnpackDosDateTime(packed);
  os::SetLastWriteLocal(file, {f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second});
}

void SetOutputAttributes(const char* name, uint16_t attr) { os::SetAttributes(name, attr); }

}  // namespace archive
