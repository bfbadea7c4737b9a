// The checkers whose judges may run them under a filter of system calls
// (CALLS_FILTERED in cmake/checkers.cmake: the testlib-protocol one, which
// DMOJ runs under its tracer, and the CMS one) make only the calls of DMOJ's
// allow list, the one its tracer holds a checker to as it holds a
// submission. Each is run under that list as a seccomp filter that kills on
// any other call, and under strace, which names every call made against the
// list; on an accepted and a rejected output, on outputs with no number or
// no file, and on a judge's answer that is missing or cannot be read.
#include <errno.h>
#include <gtest/gtest.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "checker_runs.h"

namespace ruv::testing {
namespace {

// DMOJ's allow list, by the names of the calls on x86-64 (fstatat is
// newfstatat there). The calls it lets through as they are:
const char* const Allowed[] = {
    "read", "pread64", "write", "writev", "close", "dup", "dup2", "dup3", "fstat", "lseek", "fcntl",
    "getdents", "getdents64", "mmap", "mremap", "mprotect", "madvise", "munmap", "brk",
    // statfs in its path form only: fstatfs is not on the list.
    "statfs", "select", "poll", "ppoll", "epoll_create", "epoll_create1", "epoll_ctl", "epoll_wait",
    "epoll_pwait", "epoll_pwait2", "futex", "rt_sigaction", "rt_sigprocmask", "rt_sigreturn",
    "sigaltstack", "getrlimit", "ioctl", "getcwd", "getpid", "getppid", "gettid", "getuid",
    "geteuid", "getgid", "getegid", "clock_gettime", "clock_getres", "gettimeofday", "time",
    "nanosleep", "sysinfo", "getrandom", "uname", "sched_getaffinity", "sched_yield", "pipe",
    "pipe2", "clone", "clone3", "exit", "exit_group", "arch_prctl", "set_tid_address",
    "set_robust_list", "rseq", "fsync", "restart_syscall", "timer_create", "timer_settime",
    "timer_gettime", "timer_getoverrun", "timer_delete", "timerfd_create"};
// The calls it lets through once it has looked at their paths or arguments
// (a checker's own files and its own process pass): prlimit64 only on the
// process itself, the others as they come here.
const char* const Checked[] = {"open",     "openat",     "faccessat", "faccessat2", "access",
                               "readlink", "readlinkat", "stat",      "lstat",      "newfstatat",
                               "statx",    "kill",       "tkill",     "tgkill",     "prctl"};
constexpr char OwnLimits[] = "prlimit64";
// The calls it refuses with an error, the checker going on.
const char* const Refused[] = {"socket", "setfsuid", "setfsgid", "mkdir"};

// The calls that a checker path may make beyond the list; none but the
// testlib checker's result file, which DMOJ never names, and whose judges
// (Polygon and its kin) do not filter calls this way.
const char* const ResultFileCalls[] = {"fallocate", "ftruncate"};

int CallNumber(const char* name) {
  const int number = seccomp_syscall_resolve_name(name);
  EXPECT_NE(number, __NR_SCMP_ERROR) << "libseccomp knows no call " << name;
  return number;
}

// The list as a seccomp filter that ends the process (SIGSYS) at any other
// call; the exec that starts the checker passes too, and the extra calls.
std::vector<sock_filter> AllowListFilter(const std::vector<std::string>& extra) {
  std::vector<sock_filter> program;
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
  if (filter == nullptr) {
    ADD_FAILURE() << "seccomp_init failed";
    return program;
  }
  const auto allow = [&](const char* name) {
    const int number = CallNumber(name);
    if (number == __NR_SCMP_ERROR) return;
    EXPECT_EQ(seccomp_rule_add(filter, SCMP_ACT_ALLOW, number, 0), 0) << name;
  };
  for (const char* name : Allowed) allow(name);
  for (const char* name : Checked) allow(name);
  for (const std::string& name : extra) allow(name.c_str());
  allow("execve");
  EXPECT_EQ(
      seccomp_rule_add(filter, SCMP_ACT_ALLOW, CallNumber(OwnLimits), 1, SCMP_A0(SCMP_CMP_EQ, 0)),
      0);
  for (const char* name : Refused) {
    EXPECT_EQ(seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), CallNumber(name), 0), 0) << name;
  }
  // The filter's program, read back from a file in memory.
  const int fd = memfd_create("ruv-filter", MFD_CLOEXEC);
  if (fd >= 0 && seccomp_export_bpf(filter, fd) == 0) {
    const off_t size = lseek(fd, 0, SEEK_END);
    program.resize(static_cast<size_t>(size) / sizeof(sock_filter));
    const ssize_t got = pread(fd, program.data(), program.size() * sizeof(sock_filter), 0);
    if (got != static_cast<ssize_t>(program.size() * sizeof(sock_filter))) program.clear();
  }
  if (fd >= 0) close(fd);
  seccomp_release(filter);
  EXPECT_FALSE(program.empty()) << "the filter could not be made";
  return program;
}

// The calls in strace's log ("PID name(...") that the list does not let
// through as a checker makes them, each named once; the first exec is the
// judge's start of the checker.
std::set<std::string> CallsAgainstTheList(const fs::path& log,
                                          const std::vector<std::string>& extra) {
  std::set<std::string> passing(std::begin(Allowed), std::end(Allowed));
  passing.insert(std::begin(Checked), std::end(Checked));
  passing.insert(extra.begin(), extra.end());
  std::set<std::string> against;
  std::ifstream in(log);
  const std::regex call(R"(^\d+ +([a-z0-9_]+)\((.*))");
  bool started = false;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, call)) continue;
    const std::string name = m[1];
    if (name == "execve" && !started) {
      started = true;
      continue;
    }
    // prlimit64 on the checker's own process only (0 names it).
    if (name == OwnLimits && m[2].str().rfind("0,", 0) == 0) continue;
    if (passing.count(name) == 0) against.insert(name);
  }
  return against;
}

std::string Listed(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

std::vector<Program> FilteredCheckers() {
  std::vector<Program> checkers;
  for (const Program checker : Checkers()) {
    if (!RowOf(checker).callsFiltered) continue;
#ifdef RUV_CHECKERS_INSTRUMENTED
    // A sanitizer's or coverage's run-time makes calls of its own in the
    // built checkers; a single source is compiled alone, with none.
    if (std::string(NameOf(checker)).find("(single source") == std::string::npos) continue;
#endif
    checkers.push_back(checker);
  }
  return checkers;
}

struct SandboxCase {
  const char* what;
  std::optional<std::string> output;  // the file "out"; none: no such file
  // The judge's answer: "ans" (42), "missing", "dir.ans" (a directory) or
  // "locked" (a file that no one may read but root, read as nobody).
  std::string answer;
  Judgement judgement;
};

const SandboxCase Cases[] = {
    {"an accepted output", "+42\r\n", "ans", Judgement::Accepted},
    {"a rejected output", "17\r\n", "ans", Judgement::WrongAnswer},
    {"an output with no number", "42abc", "ans", Judgement::NoAnswer},
    {"no output file", std::nullopt, "ans", Judgement::NoAnswer},
    {"a missing judge's answer", "42", "missing", Judgement::JudgeError},
    {"a judge's answer that is a directory", "42", "dir.ans", Judgement::JudgeError},
    {"a judge's answer that may not be read", "42", "locked", Judgement::JudgeError},
};

constexpr uid_t Nobody = 65534;

// The pair of the case in dir, and the call of the checker on it, with the
// extra words (a result file).
Invocation CallOnPair(Program checker, const ScratchDir& dir, const SandboxCase& c,
                      const std::vector<std::string>& extraWords = {}) {
  dir.Put("ans", "42\r\n");
  dir.Put("locked", "42\r\n");
  fs::permissions(dir / "locked", fs::perms::none);
  fs::create_directory(dir / "dir.ans");
  if (c.output) dir.Put("out", *c.output);
  fs::permissions(dir.path(), fs::perms::all);
  Invocation call = CallOf(checker, dir.path(), {.answer = c.answer});
  for (const std::string& w : extraWords) call.args.push_back(w);
  // Root reads every file: the locked answer is read as nobody.
  if (c.answer == "locked" && geteuid() == 0) call.user = Nobody;
  return call;
}

// Whether nobody may run the checker here (its build may be in a directory
// that only its owner may enter).
bool NobodyCanRun(Program checker) {
  ScratchDir dir;
  const Outcome r = RunProgram(checker, dir.path(), {.args = {}, .user = Nobody});
  return r.status != 126 && r.status != 127;
}

// Whether the case can be run here; prints why not.
bool CanRun(Program checker, const SandboxCase& c) {
  if (c.answer != "locked" || geteuid() != 0 || NobodyCanRun(checker)) return true;
  std::cout << "not run: " << NameOf(checker) << " cannot be run as nobody here\n";
  return false;
}

void ExpectVerdict(Program checker, const SandboxCase& c, const Outcome& r) {
  EXPECT_EQ(r.signal, 0) << "ended by a signal (SIGSYS: a call off the list); " << r;
  EXPECT_EQ(r.status, StatusOf(checker, c.judgement)) << r;
}

// The forms of a call: the checker's words as DMOJ and CMS give them, and
// for the testlib checker, a result file, with the calls it adds.
struct CallForm {
  const char* what;
  std::vector<std::string> words;
  std::vector<std::string> extraCalls;
};

std::vector<CallForm> FormsOf(Program checker) {
  std::vector<CallForm> forms = {{"its words", {}, {}}};
  if (RowOf(checker).protocol == Protocol::Testlib) {
    forms.push_back(
        {"a result file", {"res"}, {std::begin(ResultFileCalls), std::end(ResultFileCalls)}});
    forms.push_back({"an XML result file",
                     {"res", "-appes"},
                     {std::begin(ResultFileCalls), std::end(ResultFileCalls)}});
  }
  return forms;
}

TEST(CheckersSandbox, GiveTheirVerdictsUnderDmojsAllowList) {
  if (OnWindows()) GTEST_SKIP() << "the filter is Linux's";
  const std::vector<Program> checkers = FilteredCheckers();
  if (checkers.empty()) GTEST_SKIP() << "no checker here is built without instrumentation";
  for (const Program checker : checkers) {
    for (const CallForm& form : FormsOf(checker)) {
      const std::vector<sock_filter> filter = AllowListFilter(form.extraCalls);
      ASSERT_FALSE(filter.empty());
      for (const SandboxCase& c : Cases) {
        SCOPED_TRACE(std::string(NameOf(checker)) + ", " + form.what + ": " + c.what);
        if (!CanRun(checker, c)) continue;
        ScratchDir dir;
        Invocation call = CallOnPair(checker, dir, c, form.words);
        call.callFilter = &filter;
        const Outcome r = RunProgram(checker, dir.path(), call);
        ASSERT_NE(r.status, 126) << "the filter or the user could not be put on the child";
        ExpectVerdict(checker, c, r);
      }
    }
  }
}

TEST(CheckersSandbox, MakeNoCallOffDmojsAllowList) {
  if (OnWindows()) GTEST_SKIP() << "strace is Linux's";
  const std::vector<Program> checkers = FilteredCheckers();
  if (checkers.empty()) GTEST_SKIP() << "no checker here is built without instrumentation";
  for (const Program checker : checkers) {
    for (const CallForm& form : FormsOf(checker)) {
      for (const SandboxCase& c : Cases) {
        SCOPED_TRACE(std::string(NameOf(checker)) + ", " + form.what + ": " + c.what);
        if (!CanRun(checker, c)) continue;
        ScratchDir dir;
        ScratchDir side("ruv-strace");
        const fs::path log = side / "calls";
        Invocation call = CallOnPair(checker, dir, c, form.words);
        // strace starts as root and becomes the user itself.
        std::vector<std::string> user;
        if (call.user) user = {"-u", "nobody"};
        call.user.reset();
        call.wrapper = {"strace", "-f", "-qq", "-o", log.string()};
        call.wrapper.insert(call.wrapper.end(), user.begin(), user.end());
        const Outcome r = RunProgram(checker, dir.path(), call);
        ExpectVerdict(checker, c, r);
        const std::set<std::string> against = CallsAgainstTheList(log, form.extraCalls);
        EXPECT_TRUE(against.empty())
            << NameOf(checker) << " calls what DMOJ's tracer kills it for: " << Listed(against);
      }
    }
  }
}

}  // namespace
}  // namespace ruv::testing
