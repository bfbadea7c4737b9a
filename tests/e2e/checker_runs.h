// Running the built checkers and the grader as processes, for the checkers'
// end-to-end tests.
//
// The checkers under test are the rows of the build's one checker table
// (cmake/checkers.cmake, made into checker_table.inc): each one's program,
// the words of its call, and its exit status for each judgement. Each
// program is the one built alongside these tests, or the command in an
// environment variable (a prefix and a path split on blanks, e.g. "wine
// ruv-testlib-checker.exe"): RUV_GRADER, and the table's RUV_... of each
// checker, e.g. RUV_KATTIS_VALIDATOR or RUV_TESTLIB_CHECKER_SINGLE.
// RUV_CHECKER_HOST=windows says that the checkers that the Windows build
// makes are the Windows ones (under Wine): only they are tested, and the
// cases that only Linux can set up are skipped.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/program_runs.h"

namespace ruv::testing {

// The protocols whose messages the tests know.
enum class Protocol { Kattis, Testlib, Cms };

// A standard handle that a checker writes to.
enum class Stream { StandardOutput, StandardError };

// What a checker makes of a pair of answers, as every protocol speaks it.
enum class Judgement {
  Accepted,
  WrongAnswer,
  // The output has no number: absent, or a text that is no number.
  NoAnswer,
  // The judge's side failed: its answer, or a read of the output.
  JudgeError,
};

// A checker's exit status for each judgement, all four always given.
struct Statuses {
  constexpr Statuses(int accepted, int wrongAnswer, int noAnswer, int judgeError)
      : of{accepted, wrongAnswer, noAnswer, judgeError} {}
  int of[4];
};
static_assert(static_cast<int>(Judgement::JudgeError) + 1 == 4,
              "a checker's row gives a status for each judgement");

// The words of a checker's call, each a file of the pair.
enum class Word { Input, Output, Answer, Feedback };
struct Words {
  constexpr Words(std::initializer_list<Word> words) {
    for (const Word w : words) at[count++] = w;
  }
  Word at[4] = {};
  int count = 0;
};

enum class Program {
  Grader,
#define RUV_CHECKER(program, ...) program,
#include "checker_table.inc"
#undef RUV_CHECKER
};

struct ProgramRow {
  Program program;
  const char* name;
  const char* variable;  // the environment variable with its command
  const char* builtPath;
  // The checker's row (none for the grader).
  bool windows = false;  // the Windows build makes it too
  bool outputOnStandardInput = false;
  bool outcomeOnStandardOutput = false;
  bool callsFiltered = false;  // it makes only the calls of DMOJ's allow list
  Words words = {};
  Statuses statuses = {0, 0, 0, 0};
  Protocol protocol = Protocol::Testlib;
  // Where its message line goes when it is called with its words (CallOf).
  Stream message = Stream::StandardError;
};

const ProgramRow& RowOf(Program program);
const char* NameOf(Program program);
std::vector<std::string> CommandOf(Program program);
bool OnWindows();

// Every checker under test.
std::vector<Program> Checkers();
// The checkers under test that speak the testlib protocol.
std::vector<Program> TestlibCheckers();

// The checker's exit status for the judgement.
int StatusOf(Program checker, Judgement judgement);

struct Outcome {
  int status = -1;  // exit status, -1 when ended by a signal
  int signal = 0;   // the signal that ended it
  std::string out;  // standard output
  std::string err;  // standard error
  long maxRssKb = 0;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o);

// What the run wrote to the stream.
const std::string& TextOn(const Outcome& outcome, Stream stream);

struct Invocation {
  std::vector<std::string> args;
  // Standard input comes from this file (any kind), else from /dev/null.
  std::optional<fs::path> input = {};
  // Words put before the program's command, e.g. to change the user.
  std::vector<std::string> wrapper = {};
  // Standard output is a pipe whose reader has gone.
  bool outputReaderGone = false;
  // "NAME=value" entries set over the tests' own environment.
  std::vector<std::string> environment = {};
  // The user it runs as, and the filter of system calls it runs under
  // (StartOptions).
  std::optional<uid_t> user = {};
  const std::vector<sock_filter>* callFilter = nullptr;
};

// Runs the program in dir and waits for it (a minute at the most).
Outcome RunProgram(Program program, const fs::path& dir, const Invocation& invocation);

// The names of the files of a pair, in a checker's working directory.
struct PairFiles {
  std::string input = "in";
  std::string output = "out";
  std::string answer = "ans";
  std::string feedback = "fb/";
};

// The call of the checker on the pair in dir, in the order of its row: the
// words, and the output on standard input where the checker reads it there.
Invocation CallOf(Program checker, const fs::path& dir, const PairFiles& files = {});

// Makes path a sparse file of size NUL bytes (control characters, which the
// reader skips as blanks) followed by tail.
void PutHuge(const fs::path& path, off_t size, const std::string& tail);

}  // namespace ruv::testing
