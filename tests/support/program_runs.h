// What the tests that run the built programs as processes share: the bytes
// of a file, the command of a program under test, the one way a program is
// started, and scratch directories.
#pragma once

#include <linux/filter.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ruv::testing {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path);
// Replaces the file's bytes; a failure fails the test.
void WriteBytes(const fs::path& path, const std::string& bytes);

// The command of a program under test: the words of the environment
// variable (a prefix and a path split on blanks, e.g. "wine
// ruv-grader.exe") when it is set and not empty, else the built program.
std::vector<std::string> CommandFrom(const char* variable, const char* builtPath);

struct Limit {
  int resource;
  rlim_t value;
};

// How a program is started. The child gets exactly the three standard
// handles (every other descriptor is closed), no blocked signals but those
// asked for, and the default action for SIGINT and SIGPIPE.
struct StartOptions {
  // The program (looked up on PATH when it has no slash) and its arguments.
  std::vector<std::string> words;
  // The working directory; empty for the tests' own.
  fs::path dir = {};
  // Descriptors for standard input, output and error; -1 for /dev/null.
  // The caller keeps them and closes them.
  int input = -1;
  int output = -1;
  int error = -1;
  // "NAME=value" entries set over the tests' own environment, or, when
  // ownEnvironment is false, the whole environment.
  std::vector<std::string> environment = {};
  bool ownEnvironment = true;
  std::optional<Limit> limit = {};
  // Signals blocked in the program's mask as it starts, as a wrapper that
  // blocks them and then runs it leaves them.
  std::vector<int> blocked = {};
  // An interval timer (ITIMER_REAL) of this period, running as the program
  // starts, as a wrapper's "alarm, then exec" time limit leaves it; 0 for
  // none.
  long alarmEveryMicroseconds = 0;
  // The address space laid out the same on every run (no randomisation).
  bool fixedLayout = false;
  // The user (and group of the same number, with no others) the program
  // runs as; only root can change it.
  std::optional<uid_t> user = {};
  // A seccomp filter of system calls, put on the child last, just before
  // the exec (which it must allow): the program runs under it from its
  // first call on.
  const std::vector<sock_filter>* callFilter = nullptr;
};

// Starts the program and returns its process number, or -1 (and a test
// failure) when it cannot be forked. A child that cannot be set up ends
// with 126, one whose program cannot be run with 127. The program starts
// with the signals of DefaultSignals at their defaults.
pid_t StartProgram(const StartOptions& options);

// In a child between fork and exec: sets the signals that the tests send,
// or that end a program writing to a closed pipe, to their defaults
// (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE), whatever the tests were
// started with: a background job ignores SIGINT and SIGQUIT, nohup SIGHUP.
void DefaultSignals();

// Whether the child has ended, without waiting for it: its wait status and
// peak resident memory (KiB) are then set. A wait that fails counts as an
// end.
bool Ended(int pid, int& waitStatus, long& maxRssKb);

// A fresh directory under TMPDIR (else /tmp), that another user may reach,
// removed with everything in it.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "ruv-tests");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  void Put(const std::string& name, const std::string& bytes) const;

 private:
  fs::path path_;
};

}  // namespace ruv::testing
