// Running the checkers and the grader as processes.
#include "checker_runs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace ruv::testing {

namespace {

// Programs are run as child processes from a table with one row each, which gives the command, the
// words of the call, the exit statuses and the message stream. A test picks checkers from the
// table, builds a call from the row, and hands it to the runner, which starts the process, polls
// until it ends and returns its status and captured output. Where the programs run is read from
// the environment, and it decides both which checkers are listed and whether a failed start is
// repeated.
constexpr ProgramRow Programs[] = {
    {Program::Grader, "ruv-grader", "RUV_GRADER", RUV_GRADER_PATH},
#define RUV_CHECKER(program, name, variable, path, windows, onInput, outcomeOnOutput, filtered, \
                    words, statuses, protocol, message)                                         \
  {Program::program, name,     variable, path,     windows,  onInput,                           \
   outcomeOnOutput,  filtered, words,    statuses, protocol, message},
#include "checker_table.inc"
#undef RUV_CHECKER
};

// The table is indexed by the program.
constexpr bool RowsInStep() {
  // RowOf indexes without searching, so a row out of place would silently give one program the
  // command and statuses of another. The check runs at compile time.
  for (size_t i = 0; i < std::size(Programs); ++i) {
    if (static_cast<size_t>(Programs[i].program) != i) return false;
  }
  return true;
}
static_assert(RowsInStep(), "each program's row sits at its place in the table");

}  // namespace

const ProgramRow& RowOf(Program program) { return Programs[static_cast<size_t>(program)]; }

const char* NameOf(Program program) { return RowOf(program).name; }

std::vector<std::string> CommandOf(Program program) {
  return CommandFrom(RowOf(program).variable, RowOf(program).builtPath);
}

bool OnWindows() {
  // Read afresh at each call; unset, or any value but exactly "windows", means the Linux programs.
  const char* host = std::getenv("RUV_CHECKER_HOST");
  return host != nullptr && std::string(host) == "windows";
}

std::vector<Program> Checkers() {
  std::vector<Program> checkers;
  for (const ProgramRow& row : Programs) {
    if (row.program != Program::Grader && (row.windows || !OnWindows())) {
      checkers.push_back(row.program);
    }
  }
  return checkers;
}

std::vector<Program> TestlibCheckers() {
  std::vector<Program> checkers;
  for (const Program checker : Checkers()) {
    if (RowOf(checker).protocol == Protocol::Testlib) checkers.push_back(checker);
  }
  return checkers;
}

int StatusOf(Program checker, Judgement judgement) {
  // The statuses stand in the order of Judgement, from Accepted at 0 to JudgeError at 3. Ask only
  // for checkers: the grader's row keeps the default zeros, which would say 0 for every judgement.
  return RowOf(checker).statuses.of[static_cast<int>(judgement)];
}

Invocation CallOf(Program checker, const fs::path& dir, const PairFiles& files) {
  const ProgramRow& row = RowOf(checker);
  Invocation call;
  // The row's order is the order of the arguments: Input, Output, Answer with the default names
  // gives "in", "out", "ans".
  for (int i = 0; i < row.words.count; ++i) {
    switch (row.words.at[i]) {
      case Word::Input: call.args.push_back(files.input); break;
      case Word::Output: call.args.push_back(files.output); break;
      case Word::Answer: call.args.push_back(files.answer); break;
      case Word::Feedback: call.args.push_back(files.feedback); break;
    }
  }
  // The arguments stay relative because the program runs in dir, but this file is opened by the
  // test process, whose own directory is another, so it needs the full path.
  if (row.outputOnStandardInput) call.input = dir / files.output;
  return call;
}

const std::string& TextOn(const Outcome& outcome, Stream stream) {
  // The result refers into outcome and must not outlive it.
  return stream == Stream::StandardOutput ? outcome.out : outcome.err;
}

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "status " << o.status << ", signal " << o.signal << ", output \"" << o.out
            << "\", error \"" << o.err << "\"";
}

namespace {

Outcome RunOnce(Program program, const fs::path& dir, const Invocation& invocation) {
  // The wrapper comes first because it is what gets started, with the program's command and
  // arguments as its own words.
  std::vector<std::string> words = invocation.wrapper;
  for (const std::string& w : CommandOf(program)) words.push_back(w);
  for (const std::string& a : invocation.args) words.push_back(a);

  // Captured output goes to files outside dir, so it cannot mix with the files of the pair. Files
  // also need no draining, so a program that writes a lot cannot block as it would on a full pipe.
  ScratchDir side;
  const fs::path outPath = side / "stdout";
  const fs::path errPath = side / "stderr";
  Outcome outcome;
  const int in = invocation.input ? open(invocation.input->c_str(), O_RDONLY | O_CLOEXEC) : -1;
  int gone[2] = {-1, -1};
  // The read end is closed before the start, so the program's first write already meets a broken
  // pipe. If pipe2 fails, gone[1] stays -1 and the check below reports it.
  if (invocation.outputReaderGone && pipe2(gone, O_CLOEXEC) == 0) close(gone[0]);
  const int out = invocation.outputReaderGone
                      ? gone[1]
                      : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_t pid = -1;
  // A failure here does not leave the function: pid stays -1, the opened descriptors are still
  // closed, and the caller gets the default outcome with status -1.
  if ((invocation.input && in < 0) || out < 0 || err < 0) {
    ADD_FAILURE() << "cannot set up the standard handles: " << std::strerror(errno);
  } else {
    pid = StartProgram({.words = words,
                        .dir = dir,
                        .input = in,
                        .output = out,
                        .error = err,
                        .environment = invocation.environment,
                        .user = invocation.user,
                        .callFilter = invocation.callFilter});
  }
  for (const int fd : {in, out, err}) {
    if (fd >= 0) close(fd);
  }
  if (pid < 0) return outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int waitStatus = 0;
  for (;;) {
    if (Ended(pid, waitStatus, outcome.maxRssKb)) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << NameOf(program) << " did not end in time";
      // The loop goes on after the kill, so the process is still collected and its outcome shows
      // SIGKILL.
      kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Only one of the two applies: a normal exit leaves signal at 0, and an end by signal leaves
  // status at -1.
  if (WIFEXITED(waitStatus)) outcome.status = WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) outcome.signal = WTERMSIG(waitStatus);
  // Read only after the process has ended, when its output is complete.
  outcome.out = ReadBytes(outPath);
  outcome.err = ReadBytes(errPath);
  return outcome;
}

}  // namespace

Outcome RunProgram(Program program, const fs::path& dir, const Invocation& invocation) {
  Outcome outcome = RunOnce(program, dir, invocation);
  // Now and then Wine cannot lay out a new process's memory ("failed to map
  // the shared user data") and ends it with 1 before the program runs. A
  // testlib-protocol checker always writes a line to standard output, so a
  // run with no output at all is such a start, and is made again.
  for (int tries = 1; OnWindows() && tries < 4 && outcome.status == 1 && outcome.out.empty() &&
                      outcome.err.empty();
       ++tries) {
    outcome = RunOnce(program, dir, invocation);
  }
  return outcome;
}

void PutHuge(const fs::path& path, off_t size, const std::string& tail) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  // Writing past the end of the empty file leaves a hole that reads as NUL bytes and takes almost
  // no disk space: size 1000 with tail "42" makes a file of 1002 bytes. A failed assertion returns
  // from this function only, so the caller's test goes on.
  ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), size), static_cast<ssize_t>(tail.size()))
      << std::strerror(errno);
  close(fd);
}

}  // namespace ruv::testing
