// Running the built grader as a process in a scratch directory, for the
// grader's end-to-end tests, and the texts it prints.
//
// The grader command is RUV_GRADER from the environment when it is set (a
// prefix and a path split on blanks, e.g. "wine ruv-grader.exe"), else the
// grader built alongside these tests. RUV_GRADER_HOST=windows says that the
// command runs the Windows grader (under Wine).
#pragma once

#include <chrono>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "grader/test_points.h"
#include "support/program_runs.h"

namespace ruv::testing {

// A directory's files by name, a directory shown as DirectoryMark.
using Files = std::map<std::string, std::string>;

inline const std::string DirectoryMark = "<directory>";

// The end-of-file mark, byte 26.
inline const std::string Mark = "\x1a";

// Lines each ended by carriage return and line feed.
std::string Crlf(std::initializer_list<std::string> lines);

// The run-error report line; every location lies in code part 0.
std::string Report(int code, unsigned place);

// The fixed places of the checks that these tests reach.
inline constexpr unsigned ReferenceOpenSite = 0x0066;
inline constexpr unsigned ScoreOpenSite = 0x0097;
inline constexpr unsigned ScoreCreateSite = 0x00A8;
inline constexpr unsigned ContestantOpenSite = 0x00D4;
inline constexpr unsigned ContestantReadSite = 0x0113;
inline constexpr unsigned ReferenceReadSite = 0x0139;
inline constexpr unsigned AbsentScoreCloseSite = 0x01B4;
inline constexpr unsigned CorrectScoreCloseSite = 0x0266;
inline constexpr unsigned IncorrectScoreCloseSite = 0x0317;

// The verdict texts, exactly as the grader prints them.
std::string Correct(const std::string& name, int test, int points);
std::string Incorrect(int test, int got, int expected);
inline const std::string Absent = "Fisierul de iesire ruv.out  ABSENT! - 0 puncte\r\n";

// The grader command's words.
std::vector<std::string> GraderCommand();
// Whether the grader command runs the Windows grader.
bool OnWindows();
// The Windows grader's own path, as the programs run under Wine name it.
std::string WindowsGraderPath();
// Words that run a Windows program under the grader command's prefix.
std::vector<std::string> WindowsCommand(std::initializer_list<std::string> words);

struct RunOptions {
  std::vector<std::string> args = {};
  // Bytes on standard input; /dev/null when absent.
  std::optional<std::string> input = {};
  // Standard input is a pipe that stays open with nothing ever written.
  bool inputHeldOpen = false;
  // Standard output goes to this path instead of being captured.
  std::string outputPath = {};
  // Standard output is a pipe whose reader has closed.
  bool outputReaderGone = false;
  std::optional<Limit> limit = {};
  // Signals blocked as the run starts, and an interval timer running then
  // (StartOptions).
  std::vector<int> blocked = {};
  long alarmEveryMicroseconds = 0;
  // "NAME=value" entries set over the tests' own environment.
  std::vector<std::string> environment = {};
  // Words put before the grader command, e.g. to change the user.
  std::vector<std::string> wrapper = {};
  // Words run in place of the grader command, e.g. a Windows batch file.
  std::vector<std::string> command = {};
  // A signal sent once the named file exists in the run's directory.
  int signal = 0;
  std::string signalWhenExists = {};
  // How long the run may take before it counts as hung and is killed.
  std::chrono::milliseconds deadline = std::chrono::seconds(30);
};

struct Outcome {
  std::string out;          // captured standard output
  int status = -1;          // exit status, -1 when ended by a signal
  int killedBy = 0;         // the signal that ended it, if any
  off_t inputConsumed = 0;  // bytes of the given input that were read
  long maxRssKb = 0;        // the grader's peak resident memory
};

std::ostream& operator<<(std::ostream& os, const Outcome& o);

// Runs the grader in dir and waits for it; a run that Wine failed to start
// is made again.
Outcome RunGrader(const fs::path& dir, const RunOptions& options);

// A fresh scratch area per run: the grader works in work(); side files
// such as a redirected standard output go in side().
class Scratch {
 public:
  Scratch();

  fs::path work() const { return root_.path() / "work"; }
  fs::path side(const std::string& name) const { return root_ / name; }

  void Put(const std::string& name, const std::string& bytes) const;
  void PutAll(const Files& files) const;
  // Every entry of the work directory.
  Files Contents() const;

  Outcome Run(const RunOptions& options) const { return RunGrader(work(), options); }
  Outcome Run(std::vector<std::string> args) const { return Run(RunOptions{.args = args}); }

 private:
  ScratchDir root_{"ruv-e2e"};
};

// Files plus one more entry.
Files With(Files files, const std::string& name, const std::string& bytes);

}  // namespace ruv::testing
