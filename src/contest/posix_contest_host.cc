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

// Gives the contest code its access to the system through one PosixHost, which PosixContestHost
// hands out. Failures mostly come back as values: a Done with the system's reason, a status, an
// empty string or no value. WriteFileWhole and AppendDurably wait until their data is on disk,
// while CopyOneFile and WriteRunFile write over files in place without that wait. The interrupt
// flag is shared by the signal handler and Interrupted; it is raised only after
// CatchPosixInterrupts has set the handler, and nothing here stops by itself because of it.
extern char** environ;

namespace ruv::contest {
namespace {

// This is the type a signal handler may write to. It goes from 0 to 1 and is not set back.
volatile sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

EntryKind KindOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISREG(mode)) return EntryKind::Regular;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

// The system's words for an error number.
std::string Reason(int error) {
  // The returned pointer is used and not the buffer, because the GNU strerror_r may answer with a
  // fixed string and leave the buffer alone. Unlike strerror, it can be called from several
  // threads.
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);
}

// Reads errno, so it must come before any other call that may change it.
Done Failed() { return Done::No(Reason(errno)); }

// Writes every byte; false, with errno set, when the system refused one.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write of nothing sets no errno; EIO gives the caller a reason to show.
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
  // "/a" gives "/", "a/b" gives "a", and a bare "b" gives "." above.
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Puts a directory's entries on disk: what was made, renamed or removed in
// it lasts a crash of the system.
bool SyncDirectory(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  // close may change errno, and the callers report the reason fsync gave.
  const int error = errno;
  close(fd);
  errno = error;
  return synced;
}

// Opens a regular file for writing over what it holds; whatever else is at
// the path (a link, a FIFO) is removed, never followed, and a file made
// anew. The file is not cut here: cutting a file is a journalled step that
// file systems take one at a time (ext4's list of orphans), and a copy of
// the same length, as a reference is, needs none.
int OpenToWrite(const std::string& path) {
  // O_NOFOLLOW refuses a link, and O_NONBLOCK makes a FIFO without a reader fail at once instead
  // of waiting. The caller must cut the file to its new length after writing, or the end of a
  // longer old file would remain.
  const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = open(path.c_str(), flags | O_CREAT, 0644);
  // Refused for what is there (a link, a FIFO without a reader, a
  // directory), or for the disk (then its reason is kept).
  if (fd < 0 && errno != ELOOP && errno != ENXIO && errno != EISDIR) return -1;
  struct stat st {};
  // A FIFO with a reader or a device can open without an error, so the kind is checked on the open
  // file.
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  Close(fd);
  unlink(path.c_str());
  // O_EXCL takes only a file made by this call. If the unlink failed, as on a directory, this open
  // fails too and its errno is the reason the caller sees.
  return open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
}

// Waits for a child, at most limitMs (negative: without limit); false when
// the limit passed first.
bool AwaitChild(pid_t pid, int pidfd, int limitMs, int* status) {
  // True means that there is no more child to wait for; false means that it has not been waited
  // for, so its pid still names it and can be signalled. A limit of 0 gives false at once.
  if (limitMs >= 0) {
    timespec begin{};
    clock_gettime(CLOCK_MONOTONIC, &begin);
    for (;;) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      // Counted anew on each round, so a signal that breaks the wait does not start the limit
      // again. The nanosecond part may be negative: from 1.9 s to 3.1 s is 2000 - 800 = 1200 ms.
      const long spent =
          (now.tv_sec - begin.tv_sec) * 1000 + (now.tv_nsec - begin.tv_nsec) / 1000000;
      const long left = limitMs - spent;
      if (left <= 0) return false;
      if (pidfd >= 0) {
        // A pidfd becomes readable when the child ends, but poll does not collect its status; the
        // waitpid below does.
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
    // When there is nothing to wait for, the run is given as exit code 255.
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
    // Any failure counts as Missing, also a refused permission. A link to nothing is Missing when
    // followed and Link when not.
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
      // An entry that cannot be examined, perhaps removed since it was read, stays in the list as
      // Other.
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
    // The open file is examined, not the path, so the kind checked is that of the very file read
    // below.
    if (fstat(in, &st) != 0) {
      const CopyResult failed{CopyResult::NotRead, Reason(errno)};
      Close(in);
      return failed;
    }
    if (!S_ISREG(st.st_mode)) {
      Close(in);
      return {CopyResult::NotRegular, ""};
    }
    // Opened only once the source has passed, so a refused source leaves the target untouched.
    const int out = OpenToWrite(to);
    CopyResult result{CopyResult::Copied, ""};
    if (out < 0) result = {CopyResult::NotWritten, Reason(errno)};
    char buffer[65536];
    off_t copied = 0;
    while (result.end == CopyResult::Copied) {
      const ssize_t n = read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) result = {CopyResult::NotRead, Reason(errno)};
      if (n <= 0) break;
      if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
        result = {CopyResult::NotWritten, Reason(errno)};
      }
      copied += n;
    }
    // What is left of a longer file that was there is cut off.
    struct stat written {};
    // With 100 bytes there before and 60 copied, the file is cut to 60; at equal length no cut is
    // made.
    if (result.end == CopyResult::Copied &&
        (fstat(out, &written) != 0 || (written.st_size > copied && ftruncate(out, copied) != 0))) {
      result = {CopyResult::NotWritten, Reason(errno)};
    }
    Close(in);
    // close can report a write that failed late. An earlier failure keeps its own reason.
    if (out >= 0 && close(out) != 0 && result.end == CopyResult::Copied) {
      result = {CopyResult::NotWritten, Reason(errno)};
    }
    return result;
  }

  Done MakeDirectory(const std::string& path) override {
    return mkdir(path.c_str(), 0755) == 0 ? Done::Yes() : Failed();
  }

  Done RenameEntry(const std::string& from, const std::string& to) override {
    return rename(from.c_str(), to.c_str()) == 0 ? Done::Yes() : Failed();
  }

  bool RemoveAll(const std::string& path) override {
    struct stat st {};
    // What is already gone counts as removed. lstat does not follow a link, so the link itself
    // goes and its target stays.
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
    if (auto entries = ListDirectory(path)) {
      // The results are not looked at here: an entry that could not be removed makes the rmdir
      // below fail.
      for (const DirectoryEntry& e : *entries) RemoveAll(path + "/" + e.name);
    }
    return rmdir(path.c_str()) == 0;
  }

  FileBytes ReadWholeFile(const std::string& path) override {
    FileBytes file;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT || errno == ENOTDIR) {
        file.status = FileBytes::Missing;
      } else {
        file.reason = errno == ELOOP ? "it is a symbolic link" : Reason(errno);
      }
      return file;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      file.reason = Reason(errno);
    } else if (!S_ISREG(st.st_mode)) {
      file.reason = "it is not a regular file";
    } else {
      char buffer[65536];
      for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) file.reason = Reason(errno);
        if (n <= 0) break;
        file.bytes.append(buffer, static_cast<size_t>(n));
      }
      if (file.reason.empty()) file.status = FileBytes::Read;
    }
    Close(fd);
    // Bytes read before a failure are dropped, so a caller does not take a part for the whole.
    if (file.status != FileBytes::Read) file.bytes.clear();
    return file;
  }

  Done WriteFileWhole(const std::string& path, const std::string& bytes) override {
    // The bytes go to a second file that is renamed over the first, so a reader finds the old
    // content or the new, not a part. The name is fixed: two writers of one path at once would
    // share it.
    const std::string aside = path + ".part";
    const int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return Failed();
    // The content must be on disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    Done done = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0 ? Done::Yes() : Failed();
    if (close(fd) != 0 && done) done = Failed();
    if (done && rename(aside.c_str(), path.c_str()) != 0) done = Failed();
    if (!done) {
      unlink(aside.c_str());
      return done;
    }
    // The rename lasts only once the directory is on disk.
    return SyncDirectory(ParentOf(path)) ? Done::Yes() : Failed();
  }

  // Writes in place and without fsync, so a failure or a crash may leave a partly written file.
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

  std::string MakeScratchDirectory() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string path =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ruv-grade-contest.XXXXXX";
    // mkdtemp writes the chosen name into path itself. The result is absolute, so it means the
    // same place from another working directory.
    return mkdtemp(path.data()) != nullptr ? AbsolutePath(path) : std::string();
  }

  Done AppendDurably(const std::string& path, const std::string& bytes) override {
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
    // Tried without O_CREAT first, to learn whether the file is new and its directory needs a sync
    // as well.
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
    const int out =
        open(request.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
      outcome.end = RunOutcome::End::NoOutputFile;
      outcome.reason = Reason(errno);
      return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these out in the order they were added. Descriptor 1 becomes a copy of
    // out, and out itself closes at exec through O_CLOEXEC; the error output is shared with the
    // runner.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, request.workingDirectory.c_str());
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, caught;
    // A signal ignored or blocked in the runner would stay so in the child. The empty mask and the
    // default actions let the SIGINT sent at the time limit take effect.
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
    close(out);
    // posix_spawn returns the error number itself, so errno is not used here.
    if (r != 0) {
      outcome.reason = Reason(r);
      return outcome;
    }

    // Without pidfd support in the kernel this is -1, and AwaitChild then looks with waitpid
    // instead.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    bool timedOut = false;
    if (!AwaitChild(pid, pidfd, request.timeLimitSeconds * 1000, &status)) {
      // The break key first, as at the console; then the end.
      timedOut = true;
      // The child has not been waited for yet, so pid cannot have passed to another process. It
      // has 2 seconds to end by itself; SIGKILL cannot be caught, so the last wait needs no limit.
      kill(pid, SIGINT);
      if (!AwaitChild(pid, pidfd, 2000, &status)) {
        kill(pid, SIGKILL);
        AwaitChild(pid, pidfd, -1, &status);
      }
    }
    Close(pidfd);
    // Checked first, because a child that exits with 0 after the SIGINT has still passed its
    // limit.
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
    // realpath needs the path to exist and resolves its links. Otherwise a relative path is only
    // put after the current directory, with any ".." left in.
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
      // A directory can pass the X_OK check too, so a regular file is asked for.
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
      // An empty piece of PATH means the current directory: "/bin::/usr/bin" gives "/bin", "." and
      // "/usr/bin".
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
    // The library answers 0 when it cannot tell the number.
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
    // The monotonic clock does not jump when the system's time is set, so it suits measuring
    // spans; WallClock gives the date.
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }

  void RunSideBySide(unsigned count, const std::function<void(unsigned)>& work,
                     const std::function<void()>& tick) override {
    // Set to the full count before a thread starts, so the loop below cannot end early. With a
    // count of 0 it returns without a tick.
    std::atomic<unsigned> running{count};
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < count; ++i) {
      // i is copied, since the loop goes on changing it. An exception that leaves work would end
      // the whole program.
      threads.emplace_back([&, i] {
        work(i);
        --running;
      });
    }
    while (running.load() > 0) {
      tick();
      // Up to 20 pauses of 10 ms put about 200 ms between ticks, while the end of the work is
      // noticed within about 10 ms.
      for (int k = 0; k < 20 && running.load() > 0; ++k) {
        timespec pause{0, 10000000};
        nanosleep(&pause, nullptr);
      }
    }
    // A thread may still be finishing after its count went down, and it uses the locals here by
    // reference.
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
    // The flags stay zero, without SA_RESTART, so a waiting call may return with EINTR; the loops
    // above try again on it.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

ContestHost& PosixContestHost() {
  // Made at the first call and kept until the program ends; the caller does not own it.
  static PosixHost host;
  return host;
}

}  // namespace ruv::contest
