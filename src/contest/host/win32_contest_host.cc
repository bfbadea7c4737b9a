// Lists directories, copies files, writes the sheets and runs the grader
// with the Win32 interfaces. Every name goes to the system and comes back
// as UTF-16 (the W calls); inside the runner names are UTF-8, the same bytes
// as on Linux. Each run is a job object of its own, so that its time limit
// and an interrupt end whatever it started, and nothing it started outlives
// it.
#include "contest/host/win32_contest_host.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "contest/host/check_sum.h"
#include "contest/host/system_contest_host.h"
#include "contest/host/wide_names.h"

namespace ruv::contest {
namespace {

std::atomic<bool> interrupted{false};
// Set with the interrupt, so that a run waiting for its grader sees it.
HANDLE interruptEvent = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    interrupted = true;
    if (interruptEvent != nullptr) SetEvent(interruptEvent);
    return TRUE;
  }
  return FALSE;
}

// How long a run given the break key has to end before it is stopped.
constexpr DWORD kBreakGraceMs = 2000;

EntryKind KindOfAttributes(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Directory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::Other;
  return EntryKind::Regular;
}

bool WriteAll(HANDLE h, const char* data, size_t size) {
  while (size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(h, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// The system's words for its last error.
std::string LastErrorText() {
  const DWORD error = GetLastError();
  wchar_t text[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, 0, text, sizeof text / sizeof text[0], nullptr);
  while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L' ' ||
                   text[n - 1] == L'.')) {
    --n;
  }
  if (n == 0) return "error " + std::to_string(error);
  return Utf8OfWide(std::wstring(text, n));
}

Done Failed() { return Done::No(LastErrorText()); }

// A path as the system takes it: UTF-16, with backslashes.
std::wstring Native(const std::string& path) {
  std::wstring native = WideOfUtf8(path);
  for (wchar_t& c : native) {
    if (c == L'/') c = L'\\';
  }
  return native;
}

bool IsNotThere(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Whether a name that the system says is not there is a link that leads
// nowhere, which Wine leaves out of a directory's listing and shows as
// missing, while its search for that one name finds it and then ends with
// "no more files".
bool IsHiddenDanglingLink(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(path.c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    FindClose(find);
    return false;
  }
  return GetLastError() == ERROR_NO_MORE_FILES;
}

// The kind of what a path leads to, links followed.
EntryKind KindFollowed(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return IsNotThere(GetLastError()) ? EntryKind::Missing : EntryKind::Other;
  BY_HANDLE_FILE_INFORMATION info;
  EntryKind kind = EntryKind::Other;
  if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info)) {
    kind = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? EntryKind::Directory
                                                            : EntryKind::Regular;
  }
  CloseHandle(h);
  return kind;
}

// Opens a file for writing, made or cut to nothing, never following a link
// at the path: a link to a file there, opened as itself, is removed and a
// file made in its place; a directory or a link to one stays, and fails
// (Wine, removing a link to a directory, removes the directory it leads
// to). INVALID_HANDLE_VALUE when it cannot be.
HANDLE CreateAnew(const std::wstring& path, SECURITY_ATTRIBUTES* inherit, DWORD share) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, share, inherit, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info) || GetFileType(h) != FILE_TYPE_DISK ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    LARGE_INTEGER zero{};
    if (SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) && SetEndOfFile(h)) return h;
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  CloseHandle(h);
  if (!DeleteFileW(path.c_str())) return INVALID_HANDLE_VALUE;
  // Made new: a link put there since is not followed either, and fails.
  return CreateFileW(path.c_str(), GENERIC_WRITE, share, inherit, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Text on a console goes in UTF-16, as the console shows it whatever its
// code page; into a file or a pipe, as the UTF-8 bytes of the Linux runner.
// Writes text on a standard handle; false, the last error set, when it
// cannot be written whole.
bool WriteText(DWORD which, const std::string& text) {
  const HANDLE h = GetStdHandle(which);
  if (h == nullptr) {
    // Started without that handle at all.
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  DWORD mode = 0;
  if (GetConsoleMode(h, &mode)) {
    const std::wstring wide = WideOfUtf8(text);
    DWORD written = 0;
    for (size_t at = 0; at < wide.size(); at += written) {
      const DWORD chunk = wide.size() - at > 8192 ? 8192 : static_cast<DWORD>(wide.size() - at);
      if (!WriteConsoleW(h, wide.data() + at, chunk, &written, nullptr)) return false;
      if (written == 0) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
      }
    }
    return true;
  }
  return WriteAll(h, text.data(), text.size());
}

// Why a write on standard output first failed; empty while none has.
SRWLOCK outputLock = SRWLOCK_INIT;
std::string outputFault;

// Every inheritable handle is made, and a grader started, under this lock:
// a grader then inherits its own standard handles and none of another
// run's.
SRWLOCK starting = SRWLOCK_INIT;

// A job that ends every process in it when its last handle closes.
HANDLE MakeJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

class Win32Host final : public SystemContestHost {
 public:
  EntryKind KindOf(const std::string& path, bool followLinks) override {
    const std::wstring native = Native(path);
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (!IsNotThere(error)) return EntryKind::Other;  // Wine's FIFOs among them
      return !followLinks && IsHiddenDanglingLink(native) ? EntryKind::Link : EntryKind::Missing;
    }
    if (followLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return KindFollowed(native);
    return KindOfAttributes(attributes);
  }

  std::string LookupFailure(const std::string& path) override {
    if (GetFileAttributesW(Native(path).c_str()) != INVALID_FILE_ATTRIBUTES) return "";
    return IsNotThere(GetLastError()) ? "" : LastErrorText();
  }

  std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path) override {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW((Native(path) + L"\\*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<DirectoryEntry>{};
      return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      entries.push_back({Utf8OfWide(name), KindOfAttributes(data.dwFileAttributes)});
    } while (FindNextFileW(find, &data));
    const bool whole = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
    if (!whole) return std::nullopt;
    return entries;
  }

  CopyResult CopyOneFile(const std::string& from, const std::string& to,
                         bool followLinks) override {
    const std::wstring source = Native(from);
    HANDLE in =
        CreateFileW(source.c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN |
                        (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                    nullptr);
    if (in == INVALID_HANDLE_VALUE) {
      const CopyResult failed{CopyResult::NotRead, LastErrorText()};
      // What cannot be opened as a file: a directory, or a link to one.
      switch (KindOf(from, false)) {
        case EntryKind::Link: return followLinks ? failed : CopyResult{CopyResult::Link, ""};
        case EntryKind::Directory:
        case EntryKind::Other: return {CopyResult::NotRegular, ""};
        default: return failed;
      }
    }
    // A pipe or a device (Wine shows a FIFO as a file that opens as a
    // pipe) is no regular file; nothing of it is read.
    if (GetFileType(in) != FILE_TYPE_DISK) {
      CloseHandle(in);
      return {CopyResult::NotRegular, ""};
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(in, &info)) {
      const CopyResult failed{CopyResult::NotRead, LastErrorText()};
      CloseHandle(in);
      return failed;
    }
    if (!followLinks && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      CloseHandle(in);
      return {CopyResult::Link, ""};
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CloseHandle(in);
      return {CopyResult::NotRegular, ""};
    }
    // No destination: the file is summed alone.
    HANDLE out = to.empty() ? INVALID_HANDLE_VALUE : CreateAnew(Native(to), nullptr, 0);
    CopyResult result{CopyResult::Copied, ""};
    if (out == INVALID_HANDLE_VALUE && !to.empty()) {
      result = {CopyResult::NotWritten, LastErrorText()};
    }
    // A check sum of the bytes read, then of their count.
    RunningSum sum;
    unsigned long long count = 0;
    std::vector<char> buffer(1 << 18);
    while (result.end == CopyResult::Copied) {
      DWORD n = 0;
      if (!::ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
        result = {CopyResult::NotRead, LastErrorText()};
      }
      if (result.end != CopyResult::Copied || n == 0) break;
      sum.Add({buffer.data(), n});
      count += n;
      if (out != INVALID_HANDLE_VALUE && !WriteAll(out, buffer.data(), n)) {
        result = {CopyResult::NotWritten, LastErrorText()};
      }
    }
    if (result.end == CopyResult::Copied) {
      sum.AddNumber(static_cast<long long>(count));
      result.sum = sum.Hex();
    }
    CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE && !CloseHandle(out) && result.end == CopyResult::Copied) {
      result = {CopyResult::NotWritten, LastErrorText()};
    }
    return result;
  }

  Done MakeDirectory(const std::string& path) override {
    return CreateDirectoryW(Native(path).c_str(), nullptr) ? Done::Yes() : Failed();
  }

  CopyResult SumOfFile(const std::string& path) override {
    if (path.empty()) return {CopyResult::NotRead, "no file named"};
    return CopyOneFile(path, "", false);
  }

  Done RenameEntry(const std::string& from, const std::string& to) override {
    // A directory is moved without replacing, which Windows refuses for
    // one; nothing is at to then.
    const std::wstring source = Native(from);
    const DWORD attributes = GetFileAttributesW(source.c_str());
    const bool directory =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return MoveFileExW(source.c_str(), Native(to).c_str(),
                       directory ? 0 : MOVEFILE_REPLACE_EXISTING)
               ? Done::Yes()
               : Failed();
  }

  ToRemove LookBeforeRemoving(const std::string& path) override {
    const std::wstring native = Native(path);
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (IsNotThere(GetLastError())) return {ToRemove::Nothing, ""};
      return {ToRemove::Failed, LastErrorText()};
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      SetFileAttributesW(native.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {ToRemove::File, ""};
    // A link to a directory is removed, never what it leads to.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return {ToRemove::DirectoryLink, ""};
    return {ToRemove::Directory, ""};
  }
  Done RemoveFile(const std::string& path) override {
    return DeleteFileW(Native(path).c_str()) != 0 ? Done::Yes() : Failed();
  }
  Done RemoveEmptyDirectory(const std::string& path) override {
    return RemoveDirectoryW(Native(path).c_str()) != 0 ? Done::Yes() : Failed();
  }

  OpenedToRead OpenToRead(const std::string& path) override {
    HANDLE h = CreateFileW(Native(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (IsNotThere(GetLastError())) return {OpenedToRead::Nothing, -1, ""};
      return {OpenedToRead::Failed, -1, LastErrorText()};
    }
    BY_HANDLE_FILE_INFORMATION info;
    OpenedToRead opened{OpenedToRead::Regular, reinterpret_cast<SystemFile>(h), ""};
    // A link is never read, neither itself nor what it leads to.
    if (GetFileType(h) != FILE_TYPE_DISK) {
      opened = {OpenedToRead::NotRegular, -1, ""};
    } else if (!GetFileInformationByHandle(h, &info)) {
      opened = {OpenedToRead::Failed, -1, LastErrorText()};
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      opened = {OpenedToRead::Link, -1, ""};
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      opened = {OpenedToRead::NotRegular, -1, ""};
    }
    if (opened.what != OpenedToRead::Regular) CloseHandle(h);
    return opened;
  }
  long ReadSome(SystemFile file, char* buffer, size_t size, std::string* reason) override {
    DWORD n = 0;
    if (!::ReadFile(reinterpret_cast<HANDLE>(file), buffer, static_cast<DWORD>(size), &n,
                    nullptr)) {
      *reason = LastErrorText();
      return -1;
    }
    return static_cast<long>(n);
  }
  Done CloseFile(SystemFile file) override {
    return CloseHandle(reinterpret_cast<HANDLE>(file)) ? Done::Yes() : Failed();
  }

  Done MakeAside(const std::string& aside, SystemFile* file) override {
    HANDLE h = CreateAnew(Native(aside), nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return Failed();
    *file = reinterpret_cast<SystemFile>(h);
    return Done::Yes();
  }
  Done WriteDurably(SystemFile file, const std::string& bytes) override {
    const HANDLE h = reinterpret_cast<HANDLE>(file);
    return WriteAll(h, bytes.data(), bytes.size()) && FlushFileBuffers(h) ? Done::Yes() : Failed();
  }
  Done PutInPlace(const std::string& aside, const std::string& path) override {
    return MoveFileExW(Native(aside).c_str(), Native(path).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? Done::Yes()
               : Failed();
  }
  // The rename was written through.
  Done KeepRename(const std::string&) override { return Done::Yes(); }

  Done WriteRunFile(const std::string& path, const std::string& bytes) override {
    // Made or cut to nothing, a link there removed, never followed.
    HANDLE h = CreateAnew(Native(path), nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return Failed();
    Done done = WriteAll(h, bytes.data(), bytes.size()) ? Done::Yes() : Failed();
    if (!CloseHandle(h) && done) done = Failed();
    return done;
  }

  std::string LinkTarget(const std::string& path) override {
    // Where the reparse point leads, as the system resolves it.
    HANDLE h =
        CreateFileW(Native(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "";
    std::vector<wchar_t> target(MAX_PATH * 4);
    const DWORD n = GetFinalPathNameByHandleW(h, target.data(), static_cast<DWORD>(target.size()),
                                              FILE_NAME_NORMALIZED);
    CloseHandle(h);
    if (n == 0 || n >= target.size()) return "";
    std::wstring shown(target.data(), n);
    if (shown.rfind(L"\\\\?\\", 0) == 0) shown.erase(0, 4);
    return Utf8OfWide(shown);
  }

  DirectoryChain WayUp(const std::string& directory) override {
    // The folder's final path names it with every junction, folder link,
    // short name, drive letter of another name (subst, a mapped drive) and
    // letter case resolved; each folder on the way up is opened from it and
    // known by its volume's serial number and its file index.
    DirectoryChain chain;
    auto open = [](const std::wstring& path) {
      return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    };
    HANDLE h = open(Native(directory));
    if (h == INVALID_HANDLE_VALUE) {
      chain.reason = LastErrorText();
      return chain;
    }
    std::vector<wchar_t> final(MAX_PATH);
    DWORD n = 0;
    for (;;) {
      n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (n < final.size()) break;
      final.resize(n + 1);
    }
    if (n == 0) chain.reason = LastErrorText();
    CloseHandle(h);
    if (n == 0) return chain;
    std::wstring path(final.data(), n);
    // The root: "\\?\C:\", "\\?\UNC\server\share\", "\\?\Volume{...}\".
    size_t root = path.size();
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
      const size_t server = path.find(L'\\', 8);
      const size_t share =
          server == std::wstring::npos ? std::wstring::npos : path.find(L'\\', server + 1);
      root = share == std::wstring::npos ? path.size() : share + 1;
    } else if (path.size() >= 7 && path[5] == L':') {
      root = 7;
    } else if (const size_t volume = path.find(L'\\', 4); volume != std::wstring::npos) {
      root = volume + 1;
    }
    for (;;) {
      h = open(path);
      BY_HANDLE_FILE_INFORMATION info;
      bool known = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
      if (known && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_DIRECTORY);
        known = false;
      }
      if (!known) {
        chain.reason = LastErrorText();
        chain.identities.clear();
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        return chain;
      }
      CloseHandle(h);
      chain.identities.push_back(std::to_string(info.dwVolumeSerialNumber) + ":" +
                                 std::to_string(info.nFileIndexHigh) + ":" +
                                 std::to_string(info.nFileIndexLow));
      if (path.size() <= root) return chain;
      const size_t cut = path.rfind(L'\\');
      path = cut == std::wstring::npos || cut < root ? path.substr(0, root) : path.substr(0, cut);
    }
  }

  std::string MakeScratchDirectory(std::string* reason) override {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) {
      *reason = n == 0 ? "GetTempPath: " + LastErrorText() : "GetTempPath: a path too long";
      return "";
    }
    // What a runner ended at the check left (its process no more) is
    // removed first.
    if (const auto entries = ListDirectory(Utf8OfWide(std::wstring(temp, n)))) {
      for (const DirectoryEntry& e : *entries) {
        const DWORD owner = static_cast<DWORD>(ScratchOwner(e.name));
        if (e.kind != EntryKind::Directory || owner == 0) continue;
        if (owner == GetCurrentProcessId()) continue;
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, owner);
        if (process != nullptr) {
          CloseHandle(process);
          continue;
        }
        if (GetLastError() == ERROR_INVALID_PARAMETER) {
          RemoveAll(Utf8OfWide(std::wstring(temp, n)) + e.name);
        }
      }
    }
    // The six digits of a count, as the rule of the names wants six.
    static std::atomic<unsigned> made{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      wchar_t six[8];
      std::swprintf(six, 8, L"%06u", made++ % 1000000);
      const std::wstring path = std::wstring(temp, n) + WideOfUtf8(kScratchPrefix) +
                                std::to_wstring(GetCurrentProcessId()) + L"." + six;
      if (CreateDirectoryW(path.c_str(), nullptr)) return Utf8OfWide(path);
      if (GetLastError() != ERROR_ALREADY_EXISTS) {
        *reason = "\"" + Utf8OfWide(std::wstring(temp, n)) + "\": " + LastErrorText();
        return "";
      }
    }
    *reason = "\"" + Utf8OfWide(std::wstring(temp, n)) + "\": every name tried exists already";
    return "";
  }

  Done AppendDurably(const std::string& path, const std::string& bytes) override {
    // Shared for writing: the workers append to the log at the same time,
    // each line in one write at the end.
    HANDLE h = CreateFileW(Native(path).c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Failed();
    Done done =
        WriteAll(h, bytes.data(), bytes.size()) && FlushFileBuffers(h) ? Done::Yes() : Failed();
    if (!CloseHandle(h) && done) done = Failed();
    return done;
  }

  RunOutcome Run(const RunRequest& request) override {
    RunOutcome outcome;
    std::vector<wchar_t> line = CommandLineOf(request);
    StartedRun run;
    run.job = MakeJob();
    if (!StartHeld(request, line, &run, &outcome)) {
      if (run.job != nullptr) CloseHandle(run.job);
      return outcome;
    }
    if (run.job != nullptr && !AssignProcessToJobObject(run.job, run.process.hProcess)) {
      CloseHandle(run.job);
      run.job = nullptr;
    }
    ResumeThread(run.process.hThread);
    CloseHandle(run.process.hThread);
    AwaitEnd(run, request.timeLimitSeconds, &outcome);
    EndJob(run);
    CloseHandle(run.process.hProcess);
    return outcome;
  }

  std::string AbsolutePath(const std::string& path) override {
    const std::wstring native = Native(path);
    std::vector<wchar_t> full(MAX_PATH);
    for (;;) {
      const DWORD n =
          GetFullPathNameW(native.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
      if (n == 0) return path;
      if (n < full.size()) return Utf8OfWide(std::wstring(full.data(), n));
      full.resize(n + 1);
    }
  }

  std::string FindProgram(const std::string& name) override {
    auto runnable = [](const std::wstring& path) {
      const DWORD a = GetFileAttributesW(path.c_str());
      return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
    };
    const std::wstring native = Native(name);
    for (const std::wstring& candidate : {native, native + L".exe"}) {
      if (runnable(candidate)) return AbsolutePath(Utf8OfWide(candidate));
    }
    if (native.find(L'\\') != std::wstring::npos || native.find(L':') != std::wstring::npos) {
      return "";
    }
    std::vector<wchar_t> found(MAX_PATH);
    for (;;) {
      const DWORD n = SearchPathW(nullptr, native.c_str(), L".exe",
                                  static_cast<DWORD>(found.size()), found.data(), nullptr);
      if (n == 0) return "";
      if (n < found.size()) {
        const std::wstring path(found.data(), n);
        return runnable(path) ? Utf8OfWide(path) : "";
      }
      found.resize(n + 1);
    }
  }

  std::string OwnDirectory() override {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
      const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
      if (n == 0) return ".";
      if (n < path.size()) {
        const std::string self = Utf8OfWide(std::wstring(path.data(), n));
        return self.substr(0, self.find_last_of("\\/"));
      }
      path.resize(path.size() * 2);
    }
  }

  std::string CommandLineFault(const std::string& text) override {
    // A grader reads its command line in the system's ANSI code page
    // (GetCommandLineA), into which the system turns the UTF-16 it is
    // started with, a letter that page lacks turned into another one ("a"
    // for "ă") or into "?". The text must go there and back unchanged.
    const UINT page = GetACP();
    if (page == CP_UTF8) return "";
    const std::wstring wide = WideOfUtf8(text);
    if (wide.empty()) return "";
    BOOL usedDefault = FALSE;
    const int n =
        WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                            nullptr, 0, nullptr, &usedDefault);
    std::string narrow(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    bool exact =
        n > 0 && !usedDefault &&
        WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                            narrow.data(), n, nullptr, &usedDefault) == n &&
        !usedDefault;
    if (exact) {
      std::wstring back(wide.size() * 2 + 1, L'\0');
      const int m = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, narrow.data(), n, back.data(),
                                        static_cast<int>(back.size()));
      exact = m > 0 && back.compare(0, static_cast<size_t>(m), wide) == 0 &&
              static_cast<size_t>(m) == wide.size();
    }
    return exact ? ""
                 : "the ANSI code page of this system (" + std::to_string(page) +
                       "), in which the grader reads its command line, cannot hold it";
  }

  // The processors the runner may run on: those of its process affinity
  // mask (start /affinity, a job's limit), else the machine's.
  unsigned ProcessorCount() override {
    DWORD_PTR mine = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &mine, &system) != 0 && mine != 0) {
      unsigned count = 0;
      for (; mine != 0; mine &= mine - 1) ++count;
      return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors != 0 ? info.dwNumberOfProcessors : 1;
  }

  bool OutputIsTerminal() override {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  }
  bool Interrupted() override { return interrupted.load(); }

  std::optional<std::string> Environment(const std::string& name) override {
    const std::wstring wide = WideOfUtf8(name);
    std::vector<wchar_t> value(256);
    for (;;) {
      const DWORD n =
          GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
      if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
      }
      if (n < value.size()) return Utf8OfWide(std::wstring(value.data(), n));
      value.resize(n + 1);
    }
  }

  long long WallClock() override {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(now).count();
  }

  double Now() override { return static_cast<double>(GetTickCount64()) / 1000.0; }

  void WriteOutput(const std::string& text) override {
    if (WriteText(STD_OUTPUT_HANDLE, text)) return;
    const std::string why = LastErrorText();
    AcquireSRWLockExclusive(&outputLock);
    if (outputFault.empty()) outputFault = why;
    ReleaseSRWLockExclusive(&outputLock);
  }
  void WriteError(const std::string& text) override { WriteText(STD_ERROR_HANDLE, text); }
  char Separator() override { return '\\'; }

 private:
  // A run started: its process, and its job (none when the system made
  // none, or would not put the process in it).
  struct StartedRun {
    PROCESS_INFORMATION process{};
    HANDLE job = nullptr;
  };

  // The program is started by its Unicode path (the application name). The
  // command line, which the grader reads in the ANSI code page, is as cmd
  // would write it: the program's name quoted, then the arguments, which
  // the check made plain words that the page holds. The grader needs its
  // arguments, not its own name: that is its path when the page holds it
  // exactly, else its file name, else "ruv-grader.exe".
  std::vector<wchar_t> CommandLineOf(const RunRequest& request) {
    std::string name = request.program;
    if (!CommandLineFault(name).empty()) {
      name = name.substr(name.find_last_of("\\/") + 1);
      if (!CommandLineFault(name).empty()) name = "ruv-grader.exe";
    }
    std::wstring command = L"\"" + Native(name) + L"\"";
    for (const std::string& a : request.arguments) command += L" " + WideOfUtf8(a);
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    return line;
  }

  // Makes the run's output file and starts the grader held, its standard
  // output that file; false, with the outcome said, when either fails.
  static bool StartHeld(const RunRequest& request, std::vector<wchar_t>& line, StartedRun* run,
                        RunOutcome* outcome) {
    const std::wstring program = Native(request.program);
    const std::wstring directory = Native(request.workingDirectory);
    AcquireSRWLockExclusive(&starting);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateAnew(Native(request.outputPath), &inherit, FILE_SHARE_READ);
    if (out == INVALID_HANDLE_VALUE) {
      outcome->end = RunOutcome::End::NoOutputFile;
      outcome->reason = LastErrorText();
      ReleaseSRWLockExclusive(&starting);
      return false;
    }
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // A process group of its own, so that the break key can be given to
    // this run alone; started held, so that it is in its job before it can
    // start anything.
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED, nullptr,
                                        directory.c_str(), &startup, &run->process);
    if (!started) {
      // The system's words name the program as "%1" ("%1 is not a valid
      // Win32 application").
      outcome->reason = LastErrorText();
      for (size_t at; (at = outcome->reason.find("%1")) != std::string::npos;) {
        outcome->reason.replace(at, 2, "\"" + request.program + "\"");
      }
    }
    CloseHandle(out);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    ReleaseSRWLockExclusive(&starting);
    return started != FALSE;
  }

  // Ends the run: the break key to its group, then, after the grace, every
  // process of its job (the grader's own alone when it has none).
  static void Stop(const StartedRun& run) {
    GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, run.process.dwProcessId);
    if (WaitForSingleObject(run.process.hProcess, kBreakGraceMs) == WAIT_TIMEOUT) {
      if (run.job != nullptr) {
        TerminateJobObject(run.job, 255);
      } else {
        TerminateProcess(run.process.hProcess, 255);
      }
      WaitForSingleObject(run.process.hProcess, INFINITE);
    }
  }

  // Waits for the grader to end, at most its time limit, and says how it
  // ended: past the limit, or at an interrupt or a failed wait, it is
  // stopped.
  static void AwaitEnd(const StartedRun& run, int timeLimitSeconds, RunOutcome* outcome) {
    const HANDLE waitFor[2] = {run.process.hProcess, interruptEvent};
    const DWORD count = interruptEvent != nullptr ? 2 : 1;
    const DWORD limit = static_cast<DWORD>(timeLimitSeconds) * 1000;
    const DWORD woke = WaitForMultipleObjects(count, waitFor, FALSE, limit);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_OBJECT_0 + 1) {
      // An interrupt: the run is never counted, and ends as a run at a
      // Linux terminal does at Ctrl-C.
      if (woke == WAIT_OBJECT_0 + 1) Stop(run);
      DWORD code = 0;
      GetExitCodeProcess(run.process.hProcess, &code);
      outcome->end = RunOutcome::End::Exited;
      outcome->status = static_cast<int>(code);
      return;
    }
    // A failed wait: the run is never counted.
    outcome->end = woke == WAIT_TIMEOUT ? RunOutcome::End::TimedOut : RunOutcome::End::NotStarted;
    Stop(run);
  }

  // What the grader started and left running ends with its run, before its
  // files are read: no process of the job may break away from it, and the
  // end of each one is waited for (the termination is only begun by the
  // call), a few seconds at most.
  static void EndJob(const StartedRun& run) {
    if (run.job == nullptr) return;
    TerminateJobObject(run.job, 255);
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    const ULONGLONG ending = GetTickCount64();
    while (GetTickCount64() - ending < 5000 &&
           QueryInformationJobObject(run.job, JobObjectBasicAccountingInformation, &accounting,
                                     sizeof accounting, nullptr) &&
           accounting.ActiveProcesses > 0) {
      Sleep(1);
    }
    CloseHandle(run.job);
  }
};

}  // namespace

void CatchWin32Interrupts() {
  interruptEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

std::string Win32ReportFault() {
  AcquireSRWLockExclusive(&outputLock);
  const std::string why = outputFault;
  ReleaseSRWLockExclusive(&outputLock);
  return why;
}

ContestHost& Win32ContestHost() {
  static Win32Host host;
  return host;
}

}  // namespace ruv::contest
