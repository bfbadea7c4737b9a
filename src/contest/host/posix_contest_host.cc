// Lists directories, copies files, writes the sheets and runs the grader
// with the POSIX interfaces: each run a process group of its own, and a
// pidfd to wait with a limit. The runner and each run's grader are reapers
// of what is left behind under them (Linux's child subreaper): what a run
// leaves comes to the runner only once its grader has ended, and is ended
// then.
#include "contest/host/posix_contest_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "contest/host/check_sum.h"
#include "contest/host/system_contest_host.h"

extern char** environ;

namespace ruv::contest {
namespace {

// The signals that interrupt the runner: the first one that came, how many
// have come (each is handed on to the runs going), and the last one's
// number. The handler also writes a byte to the wake pipe, which every
// worker waiting for a run watches.
// Atomics, as the workers read what the handler writes.
std::atomic<int> firstSignal{0};
std::atomic<int> lastSignal{0};
std::atomic<int> arrivals{0};
int wakeRead = -1;
int wakeWrite = -1;
static_assert(std::atomic<int>::is_always_lock_free);

// The first failure of a write on standard output (an error number), and
// whether standard output was closed when the runner started.
std::atomic<int> outputError{0};
bool outputClosed = false;

void OnInterrupt(int sig) {
  const int saved = errno;
  int none = 0;
  firstSignal.compare_exchange_strong(none, sig);
  lastSignal.store(sig);
  arrivals.fetch_add(1);
  if (wakeWrite >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(wakeWrite, &byte, 1);
  }
  errno = saved;
}

// The signals that interrupt the runner; a run starts with them (and
// SIGPIPE) at their defaults, whatever the runner does with them.
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

EntryKind KindOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISREG(mode)) return EntryKind::Regular;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

// The system's words for an error number.
std::string Reason(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);
}

Done Failed() { return Done::No(Reason(errno)); }

// Writes every byte; false, with errno set, when the system refused one.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void Close(int fd) {
  if (fd >= 0) close(fd);
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Puts a directory's entries on disk: what was made, renamed or removed in
// it lasts a crash of the system.
bool SyncDirectory(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  const int error = errno;
  close(fd);
  errno = error;
  return synced;
}

// Opens a regular file for writing over what it holds, or with cut made
// empty; whatever else is at the path (a link, a FIFO) is removed, never
// followed, and a file made anew. A copy is not cut: cutting a file is a
// journalled step that file systems take one at a time (ext4's list of
// orphans), and a copy of the same length, as a reference is, needs none.
int OpenToWrite(const std::string& path, bool cut = false) {
  const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (cut ? O_TRUNC : 0);
  int fd = open(path.c_str(), flags | O_CREAT, 0644);
  // Refused for what is there (a link, a FIFO without a reader, a
  // directory), or for the disk (then its reason is kept).
  if (fd < 0 && errno != ELOOP && errno != ENXIO && errno != EISDIR) return -1;
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  Close(fd);
  unlink(path.c_str());
  return open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
}

// Writes bytes at a place in a file, all of them.
bool WriteAllAt(int fd, const char* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = pwrite(fd, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

CopyResult NotRead() { return {CopyResult::NotRead, Reason(errno)}; }
CopyResult NotWritten() { return {CopyResult::NotWritten, Reason(errno)}; }

// Copies in's bytes from at to end into out at the same place (out -1:
// summed alone), adding to the check sum of what the copy reads: its
// bytes, the place of each part of a file with holes, and its length.
CopyResult CopyRange(int in, int out, off_t at, off_t end, RunningSum* sum) {
  char buffer[65536];
  sum->AddNumber(at);
  while (at < end) {
    const size_t want = static_cast<size_t>(std::min<off_t>(end - at, sizeof buffer));
    const ssize_t n = pread(in, buffer, want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return NotRead();
    if (n == 0) break;  // cut short meanwhile
    sum->Add({buffer, static_cast<size_t>(n)});
    if (out >= 0 && !WriteAllAt(out, buffer, static_cast<size_t>(n), at)) return NotWritten();
    at += n;
  }
  return {CopyResult::Copied, ""};
}

// Copies what in (a regular file, its status given) holds into out from
// the start, and sets *copied to the length copied; a failed read or write
// says which it was, and why. A file with fewer blocks than its length
// needs may have holes: then out is cut to nothing and written only where
// in holds data, its holes kept holes, so that an output of gigabytes of
// nothing costs the results what it holds.
CopyResult CopyData(int in, int out, const struct stat& from, off_t* copied) {
  RunningSum sum;
  auto copiedWithSum = [&] {
    sum.AddNumber(*copied);
    return CopyResult{CopyResult::Copied, "", sum.Hex()};
  };
  if (from.st_blocks * 512 < from.st_size) {
    off_t data = lseek(in, 0, SEEK_DATA);
    if (data >= 0 || errno == ENXIO) {
      if (out >= 0 && ftruncate(out, 0) != 0) return NotWritten();
      off_t end = 0;
      for (; data >= 0; data = lseek(in, end, SEEK_DATA)) {
        end = lseek(in, data, SEEK_HOLE);
        if (end < 0) return NotRead();
        const CopyResult part = CopyRange(in, out, data, end, &sum);
        if (part.end != CopyResult::Copied) return part;
      }
      if (errno != ENXIO) return NotRead();
      const off_t size = lseek(in, 0, SEEK_END);
      if (size < 0) return NotRead();
      if (out >= 0 && size > end && ftruncate(out, size) != 0) return NotWritten();
      *copied = std::max(size, end);
      return copiedWithSum();
    }
    // No holes told apart here: every byte is copied.
    if (lseek(in, 0, SEEK_SET) != 0) return NotRead();
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return NotRead();
    if (n == 0) return copiedWithSum();
    sum.Add({buffer, static_cast<size_t>(n)});
    if (out >= 0 && !WriteAll(out, buffer, static_cast<size_t>(n))) return NotWritten();
    *copied += n;
  }
}

long MillisecondsSince(const timespec& begin) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - begin.tv_sec) * 1000 + (now.tv_nsec - begin.tv_nsec) / 1000000;
}

// A run started and not yet reaped, as its waits know it: its own process,
// the leader of its group, a pidfd of it (-1 without one), and the
// interrupts already handed on to the group.
struct StartedRun {
  pid_t pid = 0;
  int pidfd = -1;
  int handedOn = 0;
};

// Hands the interrupts that came since the last look on to the run's group.
// The leader is never reaped before its group is ended, so the group's
// number cannot have passed to another.
void HandOnInterrupts(StartedRun& run) {
  const int now = arrivals.load();
  if (now == run.handedOn) return;
  run.handedOn = now;
  killpg(run.pid, lastSignal.load());
}

// Whether the run's own process has ended; it is left to be reaped.
bool HasEnded(const StartedRun& run) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == run.pid;
}

// Waits for the run's own process to end, at most limitMs (negative:
// without limit), handing interrupts on meanwhile; false when the limit
// passed first. The process is not reaped.
bool AwaitEnd(StartedRun& run, long limitMs) {
  timespec begin{};
  clock_gettime(CLOCK_MONOTONIC, &begin);
  for (;;) {
    HandOnInterrupts(run);
    long left = -1;
    if (limitMs >= 0) {
      left = limitMs - MillisecondsSince(begin);
      if (left <= 0) return HasEnded(run);
    }
    // Until the first interrupt the wake pipe ends the wait at once; after
    // it (the pipe stays readable) the wait looks again every 50 ms.
    const bool watchWake = wakeRead >= 0 && arrivals.load() == 0;
    if (!watchWake && arrivals.load() != 0 && (left < 0 || left > 50)) left = 50;
    if (run.pidfd >= 0) {
      pollfd p[2] = {{run.pidfd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
      const int r = poll(p, watchWake ? 2 : 1, static_cast<int>(left));
      if (r > 0 && p[0].revents != 0) return true;
      if (r >= 0 || errno == EINTR) continue;
    }
    // No pidfd (a kernel before 5.3): look every 2 ms.
    if (HasEnded(run)) return true;
    timespec pause{0, 2000000};
    nanosleep(&pause, nullptr);
  }
}

// Ends whatever is left of the run's group (a wrapper's children), and
// reaps the run's own process into status. What of the group is left to
// the runner is ended and reaped with the other strays (EndRunStrays).
void EndGroup(const StartedRun& run, int* status) {
  killpg(run.pid, SIGKILL);
  while (waitpid(run.pid, status, 0) < 0) {
    if (errno != EINTR) {
      *status = W_EXITCODE(255, 0);
      break;
    }
  }
}

// What /proc says of a process.
struct ProcessFacts {
  char state = 0;
  pid_t parent = 0;
  pid_t group = 0;
  pid_t session = 0;
};

bool ReadFacts(pid_t pid, ProcessFacts* facts) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[512];
  const ssize_t n = read(fd, text, sizeof text - 1);
  Close(fd);
  if (n <= 0) return false;
  text[n] = 0;
  // The name in parentheses may hold anything: the fields follow its last ')'.
  const char* after = std::strrchr(text, ')');
  long parent = 0, group = 0, session = 0;
  char state = 0;
  if (after == nullptr ||
      std::sscanf(after + 1, " %c %ld %ld %ld", &state, &parent, &group, &session) != 4) {
    return false;
  }
  *facts = {state, static_cast<pid_t>(parent), static_cast<pid_t>(group),
            static_cast<pid_t>(session)};
  return true;
}

// The numbers in a file of /proc, one after another.
void ReadNumbers(const std::string& path, std::vector<pid_t>* numbers) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  Close(fd);
  long value = -1;
  for (char c : text + " ") {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else if (value >= 0) {
      numbers->push_back(static_cast<pid_t>(value));
      value = -1;
    }
  }
}

// The runner's children, as far as /proc tells them (each thread's list;
// else every process's parent); false when /proc cannot be read. The list
// may be stale: a caller checks each one's parent.
bool ListChildren(std::vector<pid_t>* children) {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  bool listed = true;
  while (const dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    const std::string path = std::string("/proc/self/task/") + e->d_name + "/children";
    if (access(path.c_str(), R_OK) != 0) listed = false;
    ReadNumbers(path, children);
  }
  closedir(tasks);
  if (listed) return true;
  DIR* all = opendir("/proc");
  if (all == nullptr) return false;
  const pid_t me = getpid();
  while (const dirent* e = readdir(all)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    const pid_t pid = static_cast<pid_t>(std::atol(e->d_name));
    ProcessFacts facts;
    if (ReadFacts(pid, &facts) && facts.parent == me) children->push_back(pid);
  }
  closedir(all);
  return true;
}

// Every grader is started a child subreaper of its own: what its run
// leaves behind while it goes (a process whose parent ended, in whatever
// group or session) is handed to the grader, never to the runner. Only
// when the grader has ended does what is left of its run come to the
// runner, which is then its parent before the runner's wait for the grader
// returns. So every child of the runner that is not a grader it started is
// what a run that has ended left, at any -j, and is ended at once.
//
// The system hands such a process to the first live thread of the runner,
// its main thread, which starts no run while the workers go (it starts the
// check's runs alone, before them): its list of children holds nothing but
// strays and the check's grader. The strays are ended one sweep at a time,
// and only a sweep reaps them (each grader's own wait reaps the grader
// alone), so that no number listed passes to another process before it is
// signalled and reaped.
std::mutex sweeping;
// The check's grader while it runs, which the main thread's list holds.
std::atomic<pid_t> checkGrader{0};

// Ends every stray of the runner and what it started, and reaps them: each
// one listed is signalled, then waited for until it has ended (then nothing
// of it writes any more) and reaped, until the list holds none. Nothing is
// done when /proc cannot be read.
void EndRunStrays() {
  const std::lock_guard<std::mutex> lock(sweeping);
  const pid_t me = getpid();
  const std::string list = "/proc/self/task/" + std::to_string(me) + "/children";
  for (;;) {
    std::vector<pid_t> children;
    ReadNumbers(list, &children);
    std::vector<pid_t> ended;
    for (pid_t child : children) {
      ProcessFacts facts;
      if (child == checkGrader.load() || !ReadFacts(child, &facts) || facts.parent != me) {
        continue;
      }
      kill(child, SIGKILL);
      ended.push_back(child);
    }
    if (ended.empty()) return;
    for (pid_t child : ended) {
      int ignored = 0;
      while (waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
      }
    }
  }
}

// When no run goes: ends every child of the runner, on every thread's
// list, and reaps it, until it has none.
void EndEveryStray() {
  const pid_t me = getpid();
  for (;;) {
    bool reaped = false;
    int ignored = 0;
    pid_t r;
    while ((r = waitpid(-1, &ignored, WNOHANG)) > 0) reaped = true;
    if (r < 0 && errno == ECHILD) return;
    std::vector<pid_t> children;
    if (!ListChildren(&children)) return;
    for (pid_t child : children) {
      ProcessFacts facts;
      if (ReadFacts(child, &facts) && facts.parent == me && facts.state != 'Z') {
        kill(child, SIGKILL);
      }
    }
    if (!reaped) {
      timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
  }
}

// A run to start, and the error that kept it from starting.
struct Spawn {
  const char* program;
  char* const* argv;
  const char* directory;
  int output;
  int error;
};

// The child's side of StartRun, on the caller's memory until it execs: system
// calls alone. Standard input the null device, standard output the run's
// file, in the run's directory, a process group of its own, a reaper of
// what its run leaves, the interrupt signals (and SIGPIPE) at their
// defaults and none blocked.
[[noreturn]] void BecomeRun(Spawn* spawn) {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int sig : kInterruptSignals) sigaction(sig, &defaults, nullptr);
  sigaction(SIGPIPE, &defaults, nullptr);
  setpgid(0, 0);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  if (spawn->output == 1) {
    fcntl(1, F_SETFD, 0);
  } else if (dup2(spawn->output, 1) < 0) {
    spawn->error = errno;
    _exit(127);
  }
  const int in = open("/dev/null", O_RDONLY);
  if (in < 0 || (in != 0 && dup2(in, 0) < 0)) {
    spawn->error = errno;
    _exit(127);
  }
  if (in != 0) close(in);
  if (chdir(spawn->directory) != 0) {
    spawn->error = errno;
    _exit(127);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(spawn->program, spawn->argv, environ);
  spawn->error = errno;
  _exit(127);
}

// Starts a run as posix_spawn would (the child on the caller's memory
// until it execs), but a reaper of its own, which posix_spawn cannot make
// it. Every signal is held meanwhile, so that no handler runs in the child
// before it has put them back. The run's number, or -1 with spawn's error
// set.
pid_t StartRun(Spawn* spawn) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  spawn->error = 0;
  const pid_t pid = vfork();
  if (pid == 0) BecomeRun(spawn);
  const int error = pid < 0 ? errno : spawn->error;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) {
    spawn->error = error;
    return -1;
  }
  if (error != 0) {
    // It never ran: reaped at once.
    int ignored = 0;
    while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    spawn->error = error;
    return -1;
  }
  return pid;
}

class PosixHost final : public SystemContestHost {
 public:
  EntryKind KindOf(const std::string& path, bool followLinks) override {
    struct stat st {};
    const int r = followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
    return r == 0 ? KindOfMode(st.st_mode) : EntryKind::Missing;
  }

  std::string LookupFailure(const std::string& path) override {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 || errno == ENOENT) return "";
    return Reason(errno);
  }

  std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path) override {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<DirectoryEntry> entries;
    while (const dirent* e = readdir(dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      struct stat st {};
      const EntryKind kind = fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                                 ? KindOfMode(st.st_mode)
                                 : EntryKind::Other;
      entries.push_back({e->d_name, kind});
    }
    closedir(dir);
    return entries;
  }

  CopyResult CopyOneFile(const std::string& from, const std::string& to,
                         bool followLinks) override {
    // O_NONBLOCK: a FIFO swapped in is opened without waiting, then refused.
    const int in =
        open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
    if (in < 0) {
      if (errno == ELOOP) return {CopyResult::Link, ""};
      return {CopyResult::NotRead, Reason(errno)};
    }
    struct stat st {};
    if (fstat(in, &st) != 0) {
      const CopyResult failed{CopyResult::NotRead, Reason(errno)};
      Close(in);
      return failed;
    }
    if (!S_ISREG(st.st_mode)) {
      Close(in);
      return {CopyResult::NotRegular, ""};
    }
    // No destination: the file is summed alone.
    const int out = to.empty() ? -1 : OpenToWrite(to);
    CopyResult result{CopyResult::Copied, ""};
    off_t copied = 0;
    if (out < 0 && !to.empty()) {
      result = NotWritten();
    } else {
      result = CopyData(in, out, st, &copied);
    }
    // What is left of a longer file that was there is cut off.
    struct stat written {};
    if (out >= 0 && result.end == CopyResult::Copied &&
        (fstat(out, &written) != 0 || (written.st_size > copied && ftruncate(out, copied) != 0))) {
      result = {CopyResult::NotWritten, Reason(errno)};
    }
    Close(in);
    if (out >= 0 && close(out) != 0 && result.end == CopyResult::Copied) {
      result = {CopyResult::NotWritten, Reason(errno)};
    }
    return result;
  }

  CopyResult SumOfFile(const std::string& path) override {
    if (path.empty()) return {CopyResult::NotRead, Reason(ENOENT)};
    return CopyOneFile(path, "", false);
  }

  Done MakeDirectory(const std::string& path) override {
    return mkdir(path.c_str(), 0755) == 0 ? Done::Yes() : Failed();
  }

  Done RenameEntry(const std::string& from, const std::string& to) override {
    return rename(from.c_str(), to.c_str()) == 0 ? Done::Yes() : Failed();
  }

  ToRemove LookBeforeRemoving(const std::string& path) override {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return {ToRemove::Nothing, ""};
      return {ToRemove::Failed, Reason(errno)};
    }
    return {S_ISDIR(st.st_mode) ? ToRemove::Directory : ToRemove::File, ""};
  }
  Done RemoveFile(const std::string& path) override {
    return unlink(path.c_str()) == 0 ? Done::Yes() : Failed();
  }
  Done RemoveEmptyDirectory(const std::string& path) override {
    return rmdir(path.c_str()) == 0 ? Done::Yes() : Failed();
  }

  OpenedToRead OpenToRead(const std::string& path) override {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT || errno == ENOTDIR) return {OpenedToRead::Nothing, -1, ""};
      if (errno == ELOOP) return {OpenedToRead::Link, -1, ""};
      return {OpenedToRead::Failed, -1, Reason(errno)};
    }
    struct stat st {};
    OpenedToRead opened{OpenedToRead::Regular, fd, ""};
    if (fstat(fd, &st) != 0) {
      opened = {OpenedToRead::Failed, -1, Reason(errno)};
    } else if (!S_ISREG(st.st_mode)) {
      opened = {OpenedToRead::NotRegular, -1, ""};
    }
    if (opened.what != OpenedToRead::Regular) Close(fd);
    return opened;
  }
  long ReadSome(SystemFile file, char* buffer, size_t size, std::string* reason) override {
    for (;;) {
      const ssize_t n = read(static_cast<int>(file), buffer, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) *reason = Reason(errno);
      return static_cast<long>(n);
    }
  }
  Done CloseFile(SystemFile file) override {
    return close(static_cast<int>(file)) == 0 ? Done::Yes() : Failed();
  }

  Done MakeAside(const std::string& aside, SystemFile* file) override {
    const int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return Failed();
    *file = fd;
    return Done::Yes();
  }
  Done WriteDurably(SystemFile file, const std::string& bytes) override {
    const int fd = static_cast<int>(file);
    return WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0 ? Done::Yes() : Failed();
  }
  Done PutInPlace(const std::string& aside, const std::string& path) override {
    return rename(aside.c_str(), path.c_str()) == 0 ? Done::Yes() : Failed();
  }
  // The rename lasts only once the directory is on disk.
  Done KeepRename(const std::string& path) override {
    return SyncDirectory(ParentOf(path)) ? Done::Yes() : Failed();
  }

  Done WriteRunFile(const std::string& path, const std::string& bytes) override {
    const int fd = OpenToWrite(path);
    if (fd < 0) return Failed();
    struct stat st {};
    Done done =
        WriteAll(fd, bytes.data(), bytes.size()) && fstat(fd, &st) == 0 ? Done::Yes() : Failed();
    const off_t size = static_cast<off_t>(bytes.size());
    if (done && st.st_size > size && ftruncate(fd, size) != 0) done = Failed();
    if (close(fd) != 0 && done) done = Failed();
    return done;
  }

  std::string LinkTarget(const std::string& path) override {
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
  }

  // Named after the runner's process, so that what a runner killed at the
  // check left (a process that is no more, of this user) is found and
  // removed by the next one.
  std::string MakeScratchDirectory(std::string* reason) override {
    const char* tmp = std::getenv("TMPDIR");
    const bool given = tmp != nullptr && *tmp != '\0';
    const std::string dir = given ? tmp : "/tmp";
    if (const auto entries = ListDirectory(dir)) {
      for (const DirectoryEntry& e : *entries) {
        const pid_t owner = static_cast<pid_t>(ScratchOwner(e.name));
        if (e.kind != EntryKind::Directory || owner == 0) continue;
        struct stat st {};
        const std::string path = dir + "/" + e.name;
        if (owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH &&
            lstat(path.c_str(), &st) == 0 && st.st_uid == geteuid()) {
          RemoveAll(path);
        }
      }
    }
    std::string path = dir + "/" + kScratchPrefix + std::to_string(getpid()) + ".XXXXXX";
    if (mkdtemp(path.data()) != nullptr) return AbsolutePath(path);
    *reason = (given ? "TMPDIR \"" : "\"") + dir + "\": " + Reason(errno);
    return "";
  }

  Done AppendDurably(const std::string& path, const std::string& bytes) override {
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
    int fd = open(path.c_str(), flags);
    // A file made now lasts only once its directory is on disk too.
    const bool made = fd < 0 && errno == ENOENT;
    if (made) fd = open(path.c_str(), flags | O_CREAT, 0644);
    if (fd < 0) return Failed();
    Done done =
        WriteAll(fd, bytes.data(), bytes.size()) && fdatasync(fd) == 0 ? Done::Yes() : Failed();
    if (close(fd) != 0 && done) done = Failed();
    if (done && made && !SyncDirectory(ParentOf(path))) done = Failed();
    return done;
  }

  RunOutcome Run(const RunRequest& request) override {
    RunOutcome outcome;
    // The output file is made here, not in the child, so that a file that
    // cannot be made (a full disk) is told from a program that cannot run.
    const int out = OpenToWrite(request.outputPath, true);
    if (out < 0) {
      outcome.end = RunOutcome::End::NoOutputFile;
      outcome.reason = Reason(errno);
      return outcome;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const std::string& a : request.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Spawn spawn{request.program.c_str(), argv.data(), request.workingDirectory.c_str(), out, 0};
    const pid_t pid = StartRun(&spawn);
    close(out);
    if (pid < 0) {
      outcome.reason = Reason(spawn.error);
      // A file that is there and "not found": what its #! line names is not.
      struct stat st {};
      if (spawn.error == ENOENT && stat(request.program.c_str(), &st) == 0) {
        outcome.reason += " (is it a script whose #! interpreter is missing?)";
      }
      return outcome;
    }
    const bool onMainThread = gettid() == getpid();
    if (onMainThread) checkGrader.store(pid);

    StartedRun run;
    run.pid = pid;
    run.pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    bool timedOut = false;
    if (!AwaitEnd(run, request.timeLimitSeconds * 1000L)) {
      // The break key first, as at the console, to the whole group; then
      // the end.
      timedOut = true;
      killpg(pid, SIGINT);
      AwaitEnd(run, 2000);
    }
    EndGroup(run, &status);
    Close(run.pidfd);
    if (onMainThread) checkGrader.store(0);
    // What the run left behind is ended before its files are read.
    EndRunStrays();
    if (timedOut) {
      outcome.end = RunOutcome::End::TimedOut;
    } else if (WIFEXITED(status)) {
      outcome.end = RunOutcome::End::Exited;
      outcome.status = WEXITSTATUS(status);
    } else {
      outcome.end = RunOutcome::End::Signalled;
      outcome.status = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return outcome;
  }

  DirectoryChain WayUp(const std::string& directory) override {
    // Each directory opened from the one below it by "..", never by a
    // name: what each one is, however the path spells it.
    DirectoryChain chain;
    int fd = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      chain.reason = Reason(errno);
      return chain;
    }
    while (fd >= 0) {
      struct stat st {};
      if (fstat(fd, &st) != 0) {
        chain.reason = Reason(errno);
        chain.identities.clear();
        break;
      }
      const std::string identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
      // The root is its own parent.
      if (!chain.identities.empty() && chain.identities.back() == identity) break;
      chain.identities.push_back(identity);
      const int up = openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (up < 0) {
        chain.reason = Reason(errno);
        chain.identities.clear();
      }
      close(fd);
      fd = up;
    }
    if (fd >= 0) close(fd);
    return chain;
  }

  std::string AbsolutePath(const std::string& path) override {
    if (char* real = realpath(path.c_str(), nullptr)) {
      std::string full = real;
      std::free(real);
      return full;
    }
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return path;
    return std::string(cwd) + "/" + path;
  }

  std::string FindProgram(const std::string& name) override {
    auto runnable = [](const std::string& path) {
      struct stat st {};
      return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos) {
      return runnable(name) ? AbsolutePath(name) : std::string();
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
      const size_t end = dirs.find(':', start);
      std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
      if (dir.empty()) dir = ".";
      const std::string candidate = dir + "/" + name;
      if (runnable(candidate)) return AbsolutePath(candidate);
      if (end == std::string::npos) return "";
      start = end + 1;
    }
  }

  std::string OwnDirectory() override {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string self(path, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/'));
  }

  // The processors the runner may run on, as nproc counts them: those of
  // its affinity mask (taskset, a container's cpuset), else the machine's.
  unsigned ProcessorCount() override {
    for (size_t cpus = 1024; cpus <= (1u << 20); cpus *= 2) {
      cpu_set_t* mask = CPU_ALLOC(cpus);
      if (mask == nullptr) break;
      const size_t size = CPU_ALLOC_SIZE(cpus);
      const bool got = sched_getaffinity(0, size, mask) == 0;
      const int count = got ? CPU_COUNT_S(size, mask) : 0;
      const int error = errno;
      CPU_FREE(mask);
      if (got) return count > 0 ? static_cast<unsigned>(count) : 1;
      if (error != EINVAL) break;  // EINVAL: a mask too small for the machine's
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n != 0 ? n : 1;
  }

  bool OutputIsTerminal() override { return isatty(1) == 1; }
  bool Interrupted() override { return firstSignal.load() != 0; }

  std::optional<std::string> Environment(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }

  long long WallClock() override { return static_cast<long long>(time(nullptr)); }

  double Now() override {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }

  // What the runs left is ended once every worker is done.
  void SideBySideEnded() override { EndEveryStray(); }

  void WriteOutput(const std::string& text) override {
    if (outputClosed) errno = EBADF;
    if (outputClosed || !WriteAll(1, text.data(), text.size())) {
      int none = 0;
      outputError.compare_exchange_strong(none, errno != 0 ? errno : EIO);
    }
  }
  void WriteError(const std::string& text) override { WriteAll(2, text.data(), text.size()); }
  char Separator() override { return '/'; }
};

}  // namespace

void CatchPosixInterrupts() {
  // A closed standard descriptor would be taken by the first file opened
  // (the wake pipe), and the report would go into it: each is opened on
  // the null device, standard output still taken for closed.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      if (fd == 1) outputClosed = true;
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0 && null != fd) {
        dup2(null, fd);
        close(null);
      }
    }
  }
  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead = wake[0];
    wakeWrite = wake[1];
  }
  for (int sig : kInterruptSignals) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // A runner started with the signal ignored (in the background, or
    // under nohup) keeps it ignored.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
  // A terminal or session gone must not end the runner at its next word:
  // the write fails instead, and the grading goes on to its sheets.
  signal(SIGPIPE, SIG_IGN);
  // What a run leaves behind outside its group comes to the runner, to end.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void EndPosixRuns() { EndEveryStray(); }

bool InterruptedByHangup() { return firstSignal.load() == SIGHUP; }

std::string PosixReportFault() {
  const int error = outputError.load();
  return error != 0 ? Reason(error) : "";
}

ContestHost& PosixContestHost() {
  static PosixHost host;
  return host;
}

}  // namespace ruv::contest
