// Files, commands and scratch directories of the tests that run programs.
#include "support/program_runs.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ruv::testing {

// Lets tests run built programs as real processes and look at what they leave behind. A test takes
// its command from CommandFrom, puts input files into a ScratchDir, hands both to StartProgram in
// a StartOptions, and then polls Ended until the child is reaped. StartProgram does its allocating
// before the fork, and the child reports a failed setup step only through its exit status.
// Failures on the test's own side are recorded as test failures and do not throw, so callers carry
// on after them.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.good()) ADD_FAILURE() << "cannot write " << path;
}

// Splitting is on whitespace alone, with no quoting, so a path with blanks cannot come from the
// variable. A variable holding only blanks yields no words and falls back to builtPath, which
// stays one word.
std::vector<std::string> CommandFrom(const char* variable, const char* builtPath) {
  std::vector<std::string> words;
  if (const char* env = std::getenv(variable); env != nullptr && *env != '\0') {
    std::istringstream in(env);
    for (std::string word; in >> word;) words.push_back(word);
  }
  if (words.empty()) words.push_back(builtPath);
  return words;
}

namespace {

// Closes every descriptor from first up; safe between fork and exec.
void CloseFrom(int first) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, first, ~0U, 0) == 0) return;
#endif
  const long last = sysconf(_SC_OPEN_MAX);
  // An unknown or very large limit is replaced by 65536, which keeps the loop short.
  for (long fd = first; fd < (last > 0 && last < 65536 ? last : 65536); ++fd) {
    close(static_cast<int>(fd));
  }
}

}  // namespace

void DefaultSignals() {
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) ::signal(signal, SIG_DFL);
}

pid_t StartProgram(const StartOptions& options) {
  // Everything the child needs is made before the fork: after it, only
  // calls that are safe in a child of a threaded process.
  std::vector<std::string> words = options.words;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries;
  if (options.ownEnvironment) {
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool replaced = false;
      for (const std::string& set : options.environment) {
        replaced = replaced || set.substr(0, set.find('=')) == name;
      }
      if (!replaced) entries.push_back(entry);
    }
  }
  for (const std::string& set : options.environment) entries.push_back(set);
  std::vector<char*> envp;
  // The pointers go into the strings of entries, so entries must be complete by here: a later
  // push_back could move them.
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string dir = options.dir.string();
  sock_fprog filter = {};
  if (options.callFilter != nullptr) {
    filter.len = static_cast<unsigned short>(options.callFilter->size());
    filter.filter = const_cast<sock_filter*>(options.callFilter->data());
  }

  const pid_t pid = fork();
  if (pid == 0) {
    const int given[3] = {options.input, options.output, options.error};
    int fds[3];
    for (int i = 0; i < 3; ++i) {
      fds[i] = given[i] >= 0 ? given[i] : open("/dev/null", i == 0 ? O_RDONLY : O_WRONLY);
      if (fds[i] < 0) _exit(126);
    }
    // A descriptor that is itself one of 0 to 2 could be overwritten by an
    // earlier dup2: move every one above them first.
    for (int& fd : fds) {
      // The copies made by dup2 below do not carry close-on-exec, so they survive the exec even if
      // the caller's descriptors had it.
      if (fd <= 2 && (fd = fcntl(fd, F_DUPFD, 3)) < 0) _exit(126);
    }
    for (int i = 0; i < 3; ++i) {
      if (dup2(fds[i], i) < 0) _exit(126);
    }
    // Descriptors inherited from whoever runs the tests would take the
    // program's handles.
    CloseFrom(3);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    DefaultSignals();
    // Set while the child still has the tests' user, since raising a hard limit takes privilege.
    if (options.limit) {
      const rlimit value{options.limit->value, options.limit->value};
      if (setrlimit(options.limit->resource, &value) != 0) _exit(126);
    }
    if (options.fixedLayout && personality(ADDR_NO_RANDOMIZE) < 0) _exit(126);
    if (options.user) {
      const uid_t id = *options.user;
      // Groups go first and the user last: once the user is given up, the process may no longer
      // change its groups.
      if (setgroups(0, nullptr) != 0 || setresgid(id, id, id) != 0 || setresuid(id, id, id) != 0) {
        _exit(126);
      }
    }
    // Without no_new_privs an unprivileged process may not install a filter. The mask, timer and
    // exec calls below already run under it.
    if (options.callFilter != nullptr &&
        (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)) {
      _exit(126);
    }
    sigset_t mask;
    sigemptyset(&mask);
    for (const int s : options.blocked) sigaddset(&mask, s);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (options.alarmEveryMicroseconds > 0) {
      // The microseconds field must stay below one million: 1500000 becomes 1 second and 500000
      // microseconds.
      const timeval every = {options.alarmEveryMicroseconds / 1000000,
                             options.alarmEveryMicroseconds % 1000000};
      const itimerval timer = {every, every};
      if (setitimer(ITIMER_REAL, &timer, nullptr) != 0) _exit(126);
    }
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
  return pid;
}

// An ended child is reaped here, so a further call for it fails with ECHILD and returns true with
// both outputs untouched. An interrupted wait returns false, so the caller polls again.
bool Ended(int pid, int& waitStatus, long& maxRssKb) {
  rusage usage{};
  const pid_t done = wait4(pid, &waitStatus, WNOHANG, &usage);
  if (done == pid) maxRssKb = usage.ru_maxrss;
  return done == pid || (done < 0 && errno != EINTR);
}

ScratchDir::ScratchDir(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  // mkdtemp replaces the X's in pattern itself. On failure path_ stays empty, and the destructor
  // then removes nothing.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return;
  }
  path_ = pattern;
  // mkdtemp gives access to the owner only, which would shut out a program started as another
  // user.
  fs::permissions(path_, fs::perms(0755));
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

void ScratchDir::Put(const std::string& name, const std::string& bytes) const {
  WriteBytes(path_ / name, bytes);
}

}  // namespace ruv::testing
