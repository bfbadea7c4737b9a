// Running the built checkers and the grader as processes, for the checkers'
// end-to-end tests.
//
// Each program is the one built alongside these tests, or the command in an
// environment variable (a prefix and a path split on blanks, e.g. "wine
// ruv-testlib-checker.exe"): RUV_GRADER, RUV_KATTIS_VALIDATOR,
// RUV_TESTLIB_CHECKER, RUV_TESTLIB_CHECKER_SINGLE, RUV_CMS_CHECKER.
// RUV_CHECKER_HOST=windows says that the testlib-protocol checkers are the
// Windows ones (under Wine): only they are tested, and the cases that only
// Linux can set up are skipped.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/program_runs.h"

namespace ruv::testing {

enum class Program { Grader, KattisValidator, TestlibChecker, TestlibCheckerSingle, CmsChecker };

const char* NameOf(Program program);
std::vector<std::string> CommandOf(Program program);
bool OnWindows();

// The testlib-protocol checkers under test: the built one and the one
// compiled from the single source.
std::vector<Program> TestlibCheckers();
// Every checker under test.
std::vector<Program> Checkers();

struct Outcome {
  int status = -1;  // exit status, -1 when ended by a signal
  int signal = 0;   // the signal that ended it
  std::string out;  // standard output
  std::string err;  // standard error
  long maxRssKb = 0;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o);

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
};

// Runs the program in dir and waits for it (a minute at the most).
Outcome RunProgram(Program program, const fs::path& dir, const Invocation& invocation);

// Makes path a sparse file of size NUL bytes (control characters, which the
// reader skips as blanks) followed by tail.
void PutHuge(const fs::path& path, off_t size, const std::string& tail);

}  // namespace ruv::testing
