// Lists directories, copies files, writes the sheets and runs the grader
// with the POSIX interfaces: posix_spawn, and a pidfd to wait with a limit.
#include "contest/posix_contest_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace ruv::contest {
namespace {

volatile sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

EntryKind KindOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISREG(mode)) return EntryKind::Regular;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void Close(int fd) {
  if (fd >= 0) close(fd);
}

// Opens a regular file for writing over what it holds; whatever else is at
// the path (a link, a FIFO) is removed, never followed, and a file made
// anew. The file is not cut here: cutting a file is a journalled step that
// file systems take one at a time (ext4's list of orphans), and a copy of
// the same length, as a reference is, needs none.
int OpenToWrite(const std::string& path) {
  const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = open(path.c_str(), flags | O_CREAT, 0644);
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  Close(fd);
  unlink(path.c_str());
  return open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
}

// Waits for a child, at most limitMs (negative: without limit); false when
// the limit passed first.
bool AwaitChild(pid_t pid, int pidfd, int limitMs, int* status) {
  if (limitMs >= 0) {
    timespec begin{};
    clock_gettime(CLOCK_MONOTONIC, &begin);
    for (;;) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const long spent =
          (now.tv_sec - begin.tv_sec) * 1000 + (now.tv_nsec - begin.tv_nsec) / 1000000;
      const long left = limitMs - spent;
      if (left <= 0) return false;
      if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left));
        if (r > 0) break;
        if (r == 0) return false;
        if (errno != EINTR) break;
      } else {
        // No pidfd: look a few times a second.
        const pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno != EINTR) return true;
        timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
      }
    }
  }
  while (waitpid(pid, status, 0) < 0) {
    if (errno != EINTR) {
      *status = W_EXITCODE(255, 0);
      return true;
    }
  }
  return true;
}

class PosixHost final : public ContestHost {
 public:
  EntryKind KindOf(const std::string& path, bool followLinks) override {
    struct stat st {};
    const int r = followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
    return r == 0 ? KindOfMode(st.st_mode) : EntryKind::Missing;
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
    if (in < 0) return errno == ELOOP ? CopyResult::Link : CopyResult::Failed;
    struct stat st {};
    if (fstat(in, &st) != 0) {
      Close(in);
      return CopyResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
      Close(in);
      return CopyResult::NotRegular;
    }
    const int out = OpenToWrite(to);
    bool ok = out >= 0;
    char buffer[65536];
    off_t copied = 0;
    while (ok) {
      const ssize_t n = read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      ok = WriteAll(out, buffer, static_cast<size_t>(n));
      copied += n;
    }
    // What is left of a longer file that was there is cut off.
    struct stat written {};
    if (ok &&
        (fstat(out, &written) != 0 || (written.st_size > copied && ftruncate(out, copied) != 0))) {
      ok = false;
    }
    Close(in);
    if (out >= 0 && close(out) != 0) ok = false;
    return ok ? CopyResult::Copied : CopyResult::Failed;
  }

  bool MakeDirectory(const std::string& path) override { return mkdir(path.c_str(), 0755) == 0; }

  bool RenameEntry(const std::string& from, const std::string& to) override {
    return rename(from.c_str(), to.c_str()) == 0;
  }

  bool RemoveAll(const std::string& path) override {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
    if (auto entries = ListDirectory(path)) {
      for (const DirectoryEntry& e : *entries) RemoveAll(path + "/" + e.name);
    }
    return rmdir(path.c_str()) == 0;
  }

  std::optional<std::string> ReadWholeFile(const std::string& path) override {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      Close(fd);
      return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    Close(fd);
    return text;
  }

  bool WriteFileWhole(const std::string& path, const std::string& bytes) override {
    const std::string aside = path + ".part";
    const int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(aside.c_str(), path.c_str()) == 0) return true;
    unlink(aside.c_str());
    return false;
  }

  bool WriteRunFile(const std::string& path, const std::string& bytes) override {
    const int fd = OpenToWrite(path);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && fstat(fd, &st) == 0;
    const off_t size = static_cast<off_t>(bytes.size());
    if (ok && st.st_size > size && ftruncate(fd, size) != 0) ok = false;
    return close(fd) == 0 && ok;
  }

  std::string LinkTarget(const std::string& path) override {
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
  }

  std::string MakeScratchDirectory() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string path =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ruv-grade-contest.XXXXXX";
    return mkdtemp(path.data()) != nullptr ? AbsolutePath(path) : std::string();
  }

  bool AppendDurably(const std::string& path, const std::string& bytes) override {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && fdatasync(fd) == 0;
    return close(fd) == 0 && ok;
  }

  RunOutcome Run(const RunRequest& request) override {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, request.workingDirectory.c_str());
    // The path is opened after the change of directory: it is made full.
    posix_spawn_file_actions_addopen(&actions, 1, request.outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, caught;
    sigemptyset(&none);
    sigemptyset(&caught);
    sigaddset(&caught, SIGINT);
    sigaddset(&caught, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &caught);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const std::string& a : request.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int r =
        posix_spawn(&pid, request.program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    RunOutcome outcome;
    if (r != 0) return outcome;

    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    bool timedOut = false;
    if (!AwaitChild(pid, pidfd, request.timeLimitSeconds * 1000, &status)) {
      // The break key first, as at the console; then the end.
      timedOut = true;
      kill(pid, SIGINT);
      if (!AwaitChild(pid, pidfd, 2000, &status)) {
        kill(pid, SIGKILL);
        AwaitChild(pid, pidfd, -1, &status);
      }
    }
    Close(pidfd);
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

  unsigned ProcessorCount() override {
    const unsigned n = std::thread::hardware_concurrency();
    return n != 0 ? n : 1;
  }

  bool OutputIsTerminal() override { return isatty(1) == 1; }
  bool Interrupted() override { return interrupted != 0; }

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

  void RunSideBySide(unsigned count, const std::function<void(unsigned)>& work,
                     const std::function<void()>& tick) override {
    std::atomic<unsigned> running{count};
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < count; ++i) {
      threads.emplace_back([&, i] {
        work(i);
        --running;
      });
    }
    while (running.load() > 0) {
      tick();
      for (int k = 0; k < 20 && running.load() > 0; ++k) {
        timespec pause{0, 10000000};
        nanosleep(&pause, nullptr);
      }
    }
    for (std::thread& t : threads) t.join();
  }

  void WriteOutput(const std::string& text) override { WriteAll(1, text.data(), text.size()); }
  void WriteError(const std::string& text) override { WriteAll(2, text.data(), text.size()); }
  char Separator() override { return '/'; }
};

}  // namespace

void CatchPosixInterrupts() {
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // A runner started with the signal ignored (in the background) keeps
    // it ignored.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

ContestHost& PosixContestHost() {
  static PosixHost host;
  return host;
}

}  // namespace ruv::contest
