// Lists directories, copies files, writes the sheets and runs the grader
// with the Win32 interfaces: CreateProcess, and a wait with a limit.
#include "contest/win32_contest_host.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

namespace ruv::contest {
namespace {

// Answers the runner's requests for files, processes, threads, the console and the clock with
// Win32 calls, through one Win32Host that keeps no data members. Paths may come with forward
// slashes and pass through Native on their way to the system. Failures become text through
// LastErrorText, which reads the calling thread's last error, so it has to run before another call
// can replace that error. The console handler sets the flag here once CatchWin32Interrupts has
// installed it, and Interrupted reports it.
std::atomic<bool> interrupted{false};

// The system calls this on a thread of its own, hence the atomic flag. TRUE keeps the default
// handler from ending the process; for other events, such as closing the console, FALSE passes
// them on to it.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    interrupted = true;
    return TRUE;
  }
  return FALSE;
}

EntryKind KindOfAttributes(DWORD attributes) {
  // Tested first, because a link to a directory carries the directory bit as well and would
  // otherwise be taken for a plain directory.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Directory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::Other;
  return EntryKind::Regular;
}

bool WriteAll(HANDLE h, const char* data, size_t size) {
  while (size > 0) {
    // WriteFile counts in a DWORD, so larger data goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three rounds.
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    // A write that succeeds with 0 bytes counts as a failure, since the loop would otherwise never
    // end.
    if (!WriteFile(h, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// The system's words for its last error.
std::string LastErrorText() {
  // Saved first, since FormatMessageA may set an error of its own, and the number is needed when
  // it finds no words.
  const DWORD error = GetLastError();
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, 0, text, sizeof text, nullptr);
  // System messages end in a period and a line end; both are dropped, so that the text can stand
  // inside a sentence.
  while (n > 0 &&
         (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.')) {
    --n;
  }
  if (n == 0) return "error " + std::to_string(error);
  return std::string(text, n);
}

// To be called right after the call that failed, before any clean-up.
Done Failed() { return Done::No(LastErrorText()); }

std::string Native(const std::string& path) {
  std::string native = path;
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  return native;
}

class Win32Host final : public ContestHost {
 public:
  EntryKind KindOf(const std::string& path, bool followLinks) override {
    const DWORD attributes = GetFileAttributesA(Native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::Missing;
    // The attributes are those of the link itself, which has the directory bit when it was made as
    // a link to a directory.
    if (followLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return attributes & FILE_ATTRIBUTE_DIRECTORY ? EntryKind::Directory : EntryKind::Regular;
    }
    return KindOfAttributes(attributes);
  }

  std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path) override {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((Native(path) + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
      // The pattern matched nothing, as in an empty root directory, which has no dot entries. Any
      // other error means that the directory could not be listed.
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<DirectoryEntry>{};
      return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    // FindFirstFileA has already filled data with the first entry, so the test comes after the
    // body.
    do {
      const std::string name = data.cFileName;
      // RemoveAll walks this list, so with the dot entries in it, it would go into the directory
      // itself and its parent.
      if (name == "." || name == "..") continue;
      entries.push_back({name, KindOfAttributes(data.dwFileAttributes)});
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return entries;
  }

  CopyResult CopyOneFile(const std::string& from, const std::string& to,
                         bool followLinks) override {
    // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened, so that it is reported as NotRegular
    // below instead of as a failed open. FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so that
    // it can be reported as Link.
    HANDLE in = CreateFileA(Native(from).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS |
                                (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                            nullptr);
    if (in == INVALID_HANDLE_VALUE) return {CopyResult::NotRead, LastErrorText()};
    BY_HANDLE_FILE_INFORMATION info;
    // Asked of the open handle, not of the path, so that the file examined is the very one copied.
    if (!GetFileInformationByHandle(in, &info)) {
      // The result is built before CloseHandle, which could replace the last error.
      const CopyResult failed{CopyResult::NotRead, LastErrorText()};
      CloseHandle(in);
      return failed;
    }
    if (!followLinks && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      CloseHandle(in);
      return {CopyResult::Link, ""};
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(in) != FILE_TYPE_DISK) {
      CloseHandle(in);
      return {CopyResult::NotRegular, ""};
    }
    // Created only now, so that a source refused above leaves whatever is at the target untouched.
    HANDLE out = CreateFileA(Native(to).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    CopyResult result{CopyResult::Copied, ""};
    if (out == INVALID_HANDLE_VALUE) result = {CopyResult::NotWritten, LastErrorText()};
    char buffer[65536];
    // result.end steers the loop: a target that could not be created skips it, and a failed read
    // or write ends it. A read of 0 bytes is the end of the file.
    while (result.end == CopyResult::Copied) {
      DWORD n = 0;
      if (!::ReadFile(in, buffer, sizeof buffer, &n, nullptr)) {
        result = {CopyResult::NotRead, LastErrorText()};
      }
      if (result.end != CopyResult::Copied || n == 0) break;
      if (!WriteAll(out, buffer, n)) result = {CopyResult::NotWritten, LastErrorText()};
    }
    CloseHandle(in);
    // The target is closed whatever happened before, but a failed close is reported only when
    // nothing failed earlier, so that the first reason is kept.
    if (out != INVALID_HANDLE_VALUE && !CloseHandle(out) && result.end == CopyResult::Copied) {
      result = {CopyResult::NotWritten, LastErrorText()};
    }
    return result;
  }

  // Missing parents are not made, and a directory that already exists counts as a failure.
  Done MakeDirectory(const std::string& path) override {
    return CreateDirectoryA(Native(path).c_str(), nullptr) ? Done::Yes() : Failed();
  }

  Done RenameEntry(const std::string& from, const std::string& to) override {
    return MoveFileExA(Native(from).c_str(), Native(to).c_str(), MOVEFILE_REPLACE_EXISTING)
               ? Done::Yes()
               : Failed();
  }

  // An entry that is already gone counts as removed.
  bool RemoveAll(const std::string& path) override {
    const std::string native = Native(path);
    const DWORD attributes = GetFileAttributesA(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
      return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileA(native.c_str()) != 0;
    // A link to a directory is removed, never what it leads to.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      if (auto entries = ListDirectory(path)) {
        // The results can be ignored here: an entry that stays behind makes RemoveDirectoryA fail
        // below, because the directory is not empty.
        for (const DirectoryEntry& e : *entries) RemoveAll(path + "/" + e.name);
      }
    }
    return RemoveDirectoryA(native.c_str()) != 0;
  }

  FileBytes ReadWholeFile(const std::string& path) override {
    FileBytes file;
    // A link is opened itself rather than its target, so that the check of the attributes below
    // can refuse it.
    HANDLE h = CreateFileA(Native(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        file.status = FileBytes::Missing;
      } else {
        file.reason = LastErrorText();
      }
      return file;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) {
      file.reason = LastErrorText();
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      file.reason = "it is a symbolic link";
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
               GetFileType(h) != FILE_TYPE_DISK) {
      file.reason = "it is not a regular file";
    } else {
      char buffer[65536];
      for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
          file.reason = LastErrorText();
          break;
        }
        if (n == 0) break;
        file.bytes.append(buffer, n);
      }
      // An empty reason means that the loop ran to the end of the file.
      if (file.reason.empty()) file.status = FileBytes::Read;
    }
    CloseHandle(h);
    // Bytes read before a failure are dropped, so that a part is never handed on as the file.
    if (file.status != FileBytes::Read) file.bytes.clear();
    return file;
  }

  // Writes beside the target and then renames over it, so that path holds either its old content
  // or all of the new. The name of the .part file is fixed and opened without sharing, so a second
  // writer of the same path fails while the first has it open.
  Done WriteFileWhole(const std::string& path, const std::string& bytes) override {
    const std::string aside = Native(path + ".part");
    HANDLE h = CreateFileA(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Failed();
    // Flushed before the rename; otherwise the new name could reach the disk ahead of the bytes.
    Done done =
        WriteAll(h, bytes.data(), bytes.size()) && FlushFileBuffers(h) ? Done::Yes() : Failed();
    // Must come before the move: the handle was opened without sharing, so the file can't be
    // renamed while it is open.
    if (!CloseHandle(h) && done) done = Failed();
    if (done && !MoveFileExA(aside.c_str(), Native(path).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      done = Failed();
    }
    if (!done) DeleteFileA(aside.c_str());
    return done;
  }

  // Writes in place, with neither the .part file nor the flush of WriteFileWhole, so a failure can
  // leave a part of the file behind.
  Done WriteRunFile(const std::string& path, const std::string& bytes) override {
    // A reparse point there is removed, never followed.
    const std::string native = Native(path);
    const DWORD attributes = GetFileAttributesA(native.c_str());
    // DeleteFileA removes a link to a file and fails on a link to a directory, which
    // RemoveDirectoryA then removes. Either takes the link away and leaves its target.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        !DeleteFileA(native.c_str()) && !RemoveDirectoryA(native.c_str())) {
      return Failed();
    }
    HANDLE h = CreateFileA(native.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Failed();
    Done done = WriteAll(h, bytes.data(), bytes.size()) ? Done::Yes() : Failed();
    if (!CloseHandle(h) && done) done = Failed();
    return done;
  }

  std::string LinkTarget(const std::string& path) override {
    // Where the reparse point leads, as the system resolves it.
    HANDLE h =
        CreateFileA(Native(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "";
    char target[MAX_PATH * 4];
    const DWORD n = GetFinalPathNameByHandleA(h, target, sizeof target, FILE_NAME_NORMALIZED);
    CloseHandle(h);
    // When the buffer is too small, n is the size needed and not a length, so target must not be
    // read.
    if (n == 0 || n >= sizeof target) return "";
    std::string shown(target, n);
    // The system puts a four-character prefix before the path: \\?\C:\work is shown as C:\work.
    if (shown.rfind("\\\\?\\", 0) == 0) shown.erase(0, 4);
    return shown;
  }

  std::string MakeScratchDirectory() override {
    char temp[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof temp, temp);
    if (n == 0 || n > MAX_PATH) return "";
    static std::atomic<unsigned> made{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      // The process id keeps two runners apart and the counter keeps two calls apart: process 4120
      // tries ruv-grade-contest.4120.0, then ruv-grade-contest.4120.1. No separator is added, as
      // GetTempPathA ends its path with one.
      const std::string path = std::string(temp, n) + "ruv-grade-contest." +
                               std::to_string(GetCurrentProcessId()) + "." + std::to_string(made++);
      if (CreateDirectoryA(path.c_str(), nullptr)) return path;
      // Only a name already taken, such as one left by an earlier process with the same id, is
      // worth another try; any other error would come again.
      if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
    }
    return "";
  }

  Done AppendDurably(const std::string& path, const std::string& bytes) override {
    // Shared for writing: the workers append to the log at the same time,
    // each line in one write at the end.
    HANDLE h =
        CreateFileA(Native(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Failed();
    // The flush makes Yes mean that the bytes were handed to the disk, not just to the system's
    // cache.
    Done done =
        WriteAll(h, bytes.data(), bytes.size()) && FlushFileBuffers(h) ? Done::Yes() : Failed();
    if (!CloseHandle(h) && done) done = Failed();
    return done;
  }

  // Starts the program with its output sent to a file, waits up to the time limit, and ends it if
  // it runs longer. A program that can't be started returns early, with a reason and with end as
  // RunOutcome sets it.
  RunOutcome Run(const RunRequest& request) override {
    RunOutcome outcome;
    // TRUE makes the handles opened with it inheritable, without which the child could not use
    // them as its input and output.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(Native(request.outputPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                             &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
      outcome.end = RunOutcome::End::NoOutputFile;
      outcome.reason = LastErrorText();
      return outcome;
    }
    // Reading from NUL ends at once, so a program that asks for input does not wait for the
    // keyboard.
    HANDLE in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
    // The command line as cmd would write it: the program quoted, then the
    // arguments, which the check made plain words.
    std::string command = "\"" + Native(request.program) + "\"";
    for (const std::string& a : request.arguments) command += " " + a;
    // CreateProcessA takes a buffer that it may change, ended by a zero, so the text is copied out
    // of the string.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // A process group of its own, so that the break key can be given to
    // this run alone.
    const BOOL started =
        CreateProcessA(Native(request.program).c_str(), line.data(), nullptr, nullptr, TRUE,
                       CREATE_NEW_PROCESS_GROUP, nullptr, Native(request.workingDirectory).c_str(),
                       &startup, &process);
    // Read before the handles are closed, which could replace the error.
    if (!started) outcome.reason = LastErrorText();
    // The child has its own copies by now; the runner's would only keep the files open during the
    // run.
    CloseHandle(out);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (!started) return outcome;
    CloseHandle(process.hThread);
    // The wait counts in milliseconds: a limit of 7 seconds gives 7000.
    const DWORD limit = static_cast<DWORD>(request.timeLimitSeconds) * 1000;
    if (WaitForSingleObject(process.hProcess, limit) == WAIT_TIMEOUT) {
      outcome.end = RunOutcome::End::TimedOut;
      // The id of the new group is the id of its first process. The run has 2 seconds to end by
      // itself before it is terminated, and counts as TimedOut either way.
      GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId);
      if (WaitForSingleObject(process.hProcess, 2000) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 255);
        // TerminateProcess only starts the end, so this waits until the process is really gone.
        WaitForSingleObject(process.hProcess, INFINITE);
      }
    } else {
      DWORD code = 0;
      GetExitCodeProcess(process.hProcess, &code);
      outcome.end = RunOutcome::End::Exited;
      // Codes above the range of int turn negative: 0xC0000005, an access violation, becomes
      // -1073741819.
      outcome.status = static_cast<int>(code);
    }
    CloseHandle(process.hProcess);
    return outcome;
  }

  std::string AbsolutePath(const std::string& path) override {
    char full[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(Native(path).c_str(), sizeof full, full, nullptr);
    // A result that failed or did not fit gives the path back as it came.
    return n > 0 && n < sizeof full ? std::string(full, n) : path;
  }

  std::string FindProgram(const std::string& name) override {
    auto runnable = [](const std::string& path) {
      const DWORD a = GetFileAttributesA(path.c_str());
      return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
    };
    const std::string native = Native(name);
    // The name is tried as given and then with .exe, from the current directory if it is relative,
    // before any search.
    for (const std::string& candidate : {native, native + ".exe"}) {
      if (runnable(candidate)) return AbsolutePath(candidate);
    }
    // A name with a separator or a drive says where the program is, so it is not searched for
    // elsewhere.
    if (native.find('\\') != std::string::npos || native.find(':') != std::string::npos) return "";
    char found[MAX_PATH * 4];
    if (SearchPathA(nullptr, native.c_str(), ".exe", sizeof found, found, nullptr) > 0 &&
        runnable(found)) {
      return found;
    }
    return "";
  }

  std::string OwnDirectory() override {
    char path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A result that fills the buffer was cut short, so the current directory stands in for it.
    if (n == 0 || n >= sizeof path) return ".";
    std::string self(path, n);
    return self.substr(0, self.find_last_of("\\/"));
  }

  unsigned ProcessorCount() override {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors != 0 ? info.dwNumberOfProcessors : 1;
  }

  bool OutputIsTerminal() override {
    DWORD mode = 0;
    // GetConsoleMode works only on a console, so it fails when the output is sent to a file or a
    // pipe.
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  }
  bool Interrupted() override { return interrupted.load(); }

  std::optional<std::string> Environment(const std::string& name) override {
    char value[4096];
    const DWORD n = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    // When the value does not fit, n is the size needed, so an empty text is returned instead of
    // reading past the buffer.
    return std::string(value, n < sizeof value ? n : 0);
  }

  long long WallClock() override {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // The time comes as two 32-bit halves. A total of 116444736010000000 steps is 10000000 past
    // 1970, which gives 1 second.
    const unsigned long long ticks =
        (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // From 100 ns steps since 1601 to seconds since 1970.
    return static_cast<long long>((ticks - 116444736000000000ull) / 10000000ull);
  }

  // Counts from the system's start, so changes to the clock don't move it; it is of use for spans,
  // not for dates.
  double Now() override { return static_cast<double>(GetTickCount64()) / 1000.0; }

  // Calls work once for each index from 0 to count - 1 and returns when all calls have ended.
  // While it waits, tick runs on the calling thread, about every 200 ms.
  void RunSideBySide(unsigned count, const std::function<void(unsigned)>& work,
                     const std::function<void()>& tick) override {
    struct Job {
      const std::function<void(unsigned)>* work;
      unsigned index;
    };
    std::vector<Job> jobs;
    // The list is complete before the first thread starts, because each thread holds a pointer to
    // its element and a growing vector would move them.
    for (unsigned i = 0; i < count; ++i) jobs.push_back({&work, i});
    std::vector<HANDLE> threads;
    for (Job& job : jobs) {
      HANDLE t = CreateThread(
          nullptr, 0,
          [](LPVOID p) -> DWORD {
            const Job* j = static_cast<const Job*>(p);
            (*j->work)(j->index);
            return 0;
          },
          &job, 0, nullptr);
      if (t != nullptr) {
        threads.push_back(t);
      } else {
        // With no thread to be had, the job runs here, so that no index is left out; the remaining
        // threads start after it.
        work(job.index);
      }
    }
    // At most 64 handles are waited for at once: the first ones, then the
    // rest.
    for (size_t first = 0; first < threads.size();) {
      // 150 threads are waited for as 64, 64 and 22.
      const DWORD n = static_cast<DWORD>(threads.size() - first > 64 ? 64 : threads.size() - first);
      while (WaitForMultipleObjects(n, threads.data() + first, TRUE, 200) == WAIT_TIMEOUT) tick();
      first += n;
    }
    // Closed only after the last wait, which needs the handles open.
    for (HANDLE t : threads) CloseHandle(t);
  }

  void WriteOutput(const std::string& text) override {
    WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), text.size());
  }
  void WriteError(const std::string& text) override {
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), text.data(), text.size());
  }
  char Separator() override { return '\\'; }
};

}  // namespace

// Until this has run, Ctrl+C ends the process as usual and Interrupted stays false.
void CatchWin32Interrupts() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

// The host is made at the first call and lives until the process ends, so the reference may be
// kept; the language makes that first call safe from several threads.
ContestHost& Win32ContestHost() {
  static Win32Host host;
  return host;
}

}  // namespace ruv::contest
