// End-to-end tests: the built grader run as a process in a scratch
// directory, judged by the exact bytes of its standard output, its exit
// status and every file it leaves behind.
//
// The grader command is RUV_GRADER from the environment when it is set (a
// prefix and a path split on blanks, e.g. "wine ruv-grader.exe"), else the
// grader built alongside these tests. RUV_GRADER_HOST=windows says that the
// command runs the Windows grader (under Wine): the few cases that only
// Linux can set up are skipped with the reason, and the Windows command
// line is tested through batch files. The harness is in grader_runs.*.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "grader_runs.h"

namespace ruv::testing {
namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// Verdicts

struct VerdictCase {
  const char* what;
  std::optional<std::string> contestant;  // ruv.out; absent when nullopt
  std::string reference;                  // 3.OUT
  std::string out;
  std::string scoreLine;
};

TEST(E2eVerdicts, PrintExactLinesAndAppendThePoints) {
  const VerdictCase cases[] = {
      {"equal numbers", "42\r\n", "42\r\n", Correct("Ion", 3, 5), "5\r\n"},
      {"equal in the low 16 bits", "65537\r\n", "1\r\n", Correct("Ion", 3, 5), "5\r\n"},
      {"2147483647 counts as -1", "2147483647", "-1", Correct("Ion", 3, 5), "5\r\n"},
      {"equal negatives", "-5\r\n", "-5\r\n", Correct("Ion", 3, 5), "5\r\n"},
      {"empty answer against 0", "", "0\r\n", Correct("Ion", 3, 5), "5\r\n"},
      {"only the first number counts", "  -0042 rest\r\n99\r\n", "-42\r\n7\r\n",
       Correct("Ion", 3, 5), "5\r\n"},
      {"hexadecimal answer", "$FF", "255", Correct("Ion", 3, 5), "5\r\n"},
      {"end-of-file mark hides the number", Mark + "5\r\n", "0\r\n", Correct("Ion", 3, 5), "5\r\n"},
      {"33-character token is judged by 32", std::string(32, '0') + "7", "0", Correct("Ion", 3, 5),
       "5\r\n"},
      {"40000 wraps to -25536", "40000\r\n", "1\r\n", Incorrect(3, -25536, 1), "0\r\n"},
      {"sign differs", "-5\r\n", "5\r\n", Incorrect(3, -5, 5), "0\r\n"},
      {"-32769 wraps to 32767", "-32769", "-32768", Incorrect(3, 32767, -32768), "0\r\n"},
      {"blank answer against 17", " \r\n\t\r\n", "17", Incorrect(3, 0, 17), "0\r\n"},
      {"missing answer file", std::nullopt, "42\r\n", Absent, "0\r\n"},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    Files before = {{"3.OUT", c.reference}};
    if (c.contestant) before["ruv.out"] = *c.contestant;
    s.PutAll(before);

    const Outcome r = s.Run({"3", "Ion"});

    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(s.Contents(), With(before, "PUNCTAJ.TXT", c.scoreLine));
  }
}

TEST(E2eVerdicts, EveryTestEarnsItsPointsAndEachRunAppendsOneLine) {
  Scratch s;
  std::string score;
  for (int test = 0; test <= 9; ++test) {
    SCOPED_TRACE("test " + std::to_string(test));
    const std::string answer = std::to_string(100 + test) + "\r\n";
    s.Put(std::to_string(test) + ".OUT", answer);
    s.Put("ruv.out", answer);

    const Outcome r = s.Run({std::to_string(test), "A12"});

    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, Correct("A12", test, TestPoints[test]));
    score += std::to_string(TestPoints[test]) + "\r\n";
    EXPECT_EQ(ReadBytes(s.work() / "PUNCTAJ.TXT"), score);
  }
}

TEST(E2eVerdicts, WrongAnswerOnEveryTestNamesTheTestAndEarnsNothing) {
  for (int test = 0; test <= 9; ++test) {
    SCOPED_TRACE("test " + std::to_string(test));
    Scratch s;
    s.PutAll({{std::to_string(test) + ".OUT", "8\r\n"}, {"ruv.out", "9\r\n"}});

    const Outcome r = s.Run({std::to_string(test), "A12"});

    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, Incorrect(test, 9, 8));
    EXPECT_EQ(ReadBytes(s.work() / "PUNCTAJ.TXT"), "0\r\n");
  }
}

// ---------------------------------------------------------------------------
// The score file

struct ScoreFileCase {
  const char* what;
  std::string before;
  std::string after;
};

TEST(E2eScoreFile, AppendsAfterTheTextOrAtAnEndOfFileMarkInTheLastBlock) {
  const std::string line200 = std::string(9, 'x') + Mark + std::string(190, 'y');
  const std::string mark128 = Mark + std::string(127, 'z');
  const std::string mark129 = Mark + std::string(128, 'z');
  const std::string secondOf129 = "q" + Mark + std::string(127, 'z');
  const ScoreFileCase cases[] = {
      {"empty file", "", "5\r\n"},
      {"earlier lines", "15\r\n0\r\n", "15\r\n0\r\n5\r\n"},
      {"no line end after the last line", "15", "155\r\n"},
      {"mark after the last line", "15\r\n" + Mark, "15\r\n5\r\n"},
      {"cut at the first of two marks", "15\r\n" + Mark + "0\r\n" + Mark, "15\r\n5\r\n"},
      {"mark before the last 128 bytes", line200, line200 + "5\r\n"},
      {"mark first of exactly 128 bytes", mark128, "5\r\n"},
      {"mark first of 129 bytes", mark129, mark129 + "5\r\n"},
      {"mark second of 129 bytes", secondOf129, "q5\r\n"},
  };
  for (const ScoreFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    const Files before = {{"3.OUT", "7\r\n"}, {"ruv.out", "7\r\n"}, {"PUNCTAJ.TXT", c.before}};
    s.PutAll(before);

    const Outcome r = s.Run({"3", "Ion"});

    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, Correct("Ion", 3, 5));
    EXPECT_EQ(s.Contents(), With(before, "PUNCTAJ.TXT", c.after));
  }
}

// A new score file may be read and written by everyone the umask lets, and
// always by its owner, so that the next run of the same user may append.
TEST(E2eScoreFile, ANewOneHasTheModesTheUmaskLeavesAndItsOwnersWriteBit) {
  if (OnWindows()) GTEST_SKIP() << "Windows files have no modes";
  const struct {
    const char* umask;
    fs::perms mode;
  } cases[] = {{"000", fs::perms(0666)},
               {"022", fs::perms(0644)},
               {"077", fs::perms(0600)},
               {"277", fs::perms(0600)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("umask ") + c.umask);
    Scratch s;
    s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}});

    const Outcome r = s.Run(RunOptions{
        .args = {"3", "Ion"},
        .wrapper = {"sh", "-c", std::string("umask ") + c.umask + " && exec \"$@\"", "sh"}});

    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(ReadBytes(s.work() / "PUNCTAJ.TXT"), "5\r\n");
    EXPECT_EQ(fs::status(s.work() / "PUNCTAJ.TXT").permissions(), c.mode);
  }
}

// ---------------------------------------------------------------------------
// The command line

struct ArgumentCase {
  const char* what;
  std::vector<std::string> args = {};
  std::string referenceName;
  std::string out;
  std::string scoreLine;
  // The Windows grader's output where it differs: the command line that
  // Wine forms for the arguments quotes an element holding a blank or TAB.
  std::string windowsOut = {};
  // Why the case cannot be formed for the Windows grader.
  const char* notOnWindows = nullptr;
};

// Wine's quoting of the elements reaches the Windows grader unchanged.
const char* const QuotedByWine = "Wine quotes the element, and the quotes reach the grader";

TEST(E2eArguments, FirstCharacterSelectsTheTestAndTheSecondWordIsTheName) {
  const ArgumentCase cases[] = {
      {"'10' grades test 1", {"10", "Ion"}, "1.OUT", Correct("Ion", 1, 5), "5\r\n"},
      {"'3x' grades test 3", {"3x", "Ion"}, "3.OUT", Correct("Ion", 3, 5), "5\r\n"},
      {"a letter gives test 0", {"a", "Ion"}, "a.OUT", Correct("Ion", 0, 15), "15\r\n"},
      {"a sign gives test 0", {"-3", "Ion"}, "-.OUT", Correct("Ion", 0, 15), "15\r\n"},
      {"missing name", {"3"}, "3.OUT", Correct("", 3, 5), "5\r\n"},
      {"quoted name keeps its quote",
       {"3", "\"Ion", "Popescu\""},
       "3.OUT",
       Correct("\"Ion", 3, 5),
       "5\r\n",
       {},
       "Wine escapes the quote; E2eWindows runs this command line"},
      {"blank inside one element",
       {"3", "Ion Popescu"},
       "3.OUT",
       Correct("Ion", 3, 5),
       "5\r\n",
       Correct("\"Ion", 3, 5)},
      {"TAB inside one element",
       {"3", "Ion\tPopescu"},
       "3.OUT",
       Correct("Ion", 3, 5),
       "5\r\n",
       Correct("\"Ion", 3, 5)},
      {"control code inside one element",
       {"3", "Ion\x01Popescu"},
       "3.OUT",
       Correct("Ion", 3, 5),
       "5\r\n"},
      {"both words in one element",
       {"3 Ion"},
       "3.OUT",
       Correct("Ion", 3, 5),
       "5\r\n",
       {},
       QuotedByWine},
      {"empty elements disappear",
       {"", "3", "", "Ion"},
       "3.OUT",
       Correct("Ion", 3, 5),
       "5\r\n",
       {},
       QuotedByWine},
      {"bytes above 127 are printed as they are",
       {"3", "Ion\xc8\x9b"},
       "3.OUT",
       Correct("Ion\xc8\x9b", 3, 5),
       "5\r\n",
       {},
       "Wine turns the UTF-8 bytes into the Windows code page"},
      {"200-character first argument leaves no name",
       {std::string(200, '7'), "Ion"},
       "7.OUT",
       Correct("", 7, 15),
       "15\r\n"},
      {"126 characters and a blank fill the tail",
       {std::string(126, '7'), "Ion"},
       "7.OUT",
       Correct("", 7, 15),
       "15\r\n"},
      {"the name is cut at the 127th character",
       {std::string(125, '7'), "Ion"},
       "7.OUT",
       Correct("I", 7, 15),
       "15\r\n"},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (OnWindows() && c.notOnWindows != nullptr) {
      std::printf("  not on Windows: %s (%s)\n", c.what, c.notOnWindows);
      continue;
    }
    Scratch s;
    const Files before = {{c.referenceName, "12\r\n"}, {"ruv.out", "12\r\n"}};
    s.PutAll(before);

    const Outcome r = s.Run(RunOptions{.args = c.args, .input = "99\r\n"});

    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, OnWindows() && !c.windowsOut.empty() ? c.windowsOut : c.out);
    EXPECT_EQ(s.Contents(), With(before, "PUNCTAJ.TXT", c.scoreLine));
    EXPECT_EQ(r.inputConsumed, 0) << "standard input is read only with no arguments";
  }
}

struct NoArgumentsCase {
  const char* what;
  std::optional<std::string> contestant;
  std::string input;
  int status;
  std::string out;
  std::string score;
  bool inputRead;
};

TEST(E2eArguments, WithNoArgumentsTheReferenceComesFromStandardInput) {
  const NoArgumentsCase cases[] = {
      {"same number", "42\r\n", "42\r\n", 0, Correct("", 0, 15), "15\r\n", true},
      {"other number", "42\r\n", "17\r\n", 0, Incorrect(0, 42, 17), "0\r\n", true},
      {"empty answer and empty input", "", "", 0, Correct("", 0, 15), "15\r\n", true},
      {"missing answer: input never read", std::nullopt, "42\r\n", 0, Absent, "0\r\n", false},
      {"bad answer: read before the input", "abc\r\n", "42\r\n", 106,
       Report(106, ContestantReadSite), "", false},
      {"bad input", "42\r\n", "abc\r\n", 106, Report(106, ReferenceReadSite), "", true},
  };
  for (const NoArgumentsCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    // A file named ".OUT" must not stand in for the empty reference name.
    Files before = {{".OUT", "99\r\n"}};
    if (c.contestant) before["ruv.out"] = *c.contestant;
    s.PutAll(before);

    const Outcome r = s.Run(RunOptions{.input = c.input});

    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(s.Contents(), With(before, "PUNCTAJ.TXT", c.score));
    if (c.inputRead) {
      EXPECT_EQ(r.inputConsumed, static_cast<off_t>(c.input.size()));
    } else {
      EXPECT_EQ(r.inputConsumed, 0);
    }
  }
}

// ---------------------------------------------------------------------------
// Names and kinds of files on the host

// A run of test 3 for Ion: the directory before it, and what it prints,
// ends with and leaves behind.
struct RunCase {
  const char* what;
  Files before;
  int status;
  std::string out;
  Files after;
};

template <size_t N>
void ExpectRuns(const RunCase (&cases)[N]) {
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.PutAll(c.before);

    const Outcome r = s.Run({"3", "Ion"});

    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(s.Contents(), c.after);
  }
}

TEST(E2eHostFiles, NamesIgnoreCaseAndDirectoriesAreNoFiles) {
  const RunCase cases[] = {
      {"lower-case reference name",
       {{"3.out", "4\r\n"}, {"ruv.out", "4\r\n"}},
       0,
       Correct("Ion", 3, 5),
       {{"3.out", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "5\r\n"}}},
      {"upper-case answer name",
       {{"3.OUT", "4\r\n"}, {"RUV.OUT", "4\r\n"}},
       0,
       Correct("Ion", 3, 5),
       {{"3.OUT", "4\r\n"}, {"RUV.OUT", "4\r\n"}, {"PUNCTAJ.TXT", "5\r\n"}}},
      {"the exact spelling wins over another case",
       {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"RUV.OUT", "5\r\n"}},
       0,
       Correct("Ion", 3, 5),
       {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"RUV.OUT", "5\r\n"}, {"PUNCTAJ.TXT", "5\r\n"}}},
      {"lower-case score file is appended to",
       {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"punctaj.txt", "15\r\n"}},
       0,
       Correct("Ion", 3, 5),
       {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"punctaj.txt", "15\r\n5\r\n"}}},
      {"directory as the answer is absent",
       {{"3.OUT", "4\r\n"}, {"ruv.out", DirectoryMark}},
       0,
       Absent,
       {{"3.OUT", "4\r\n"}, {"ruv.out", DirectoryMark}, {"PUNCTAJ.TXT", "0\r\n"}}},
      {"directory as the reference",
       {{"3.OUT", DirectoryMark}, {"ruv.out", "4\r\n"}},
       5,
       Report(5, ReferenceOpenSite),
       {{"3.OUT", DirectoryMark}, {"ruv.out", "4\r\n"}}},
      {"directory as the score file",
       {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", DirectoryMark}},
       5,
       Report(5, ScoreOpenSite),
       {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", DirectoryMark}}},
  };
  ExpectRuns(cases);
}

// ---------------------------------------------------------------------------
// Failed checks

TEST(E2eFailures, EndWithTheCodeAndOneReportAndLeaveNoScoreLine) {
  const RunCase cases[] = {
      {"missing reference",
       {{"ruv.out", "4\r\n"}},
       2,
       Report(2, ReferenceOpenSite),
       {{"ruv.out", "4\r\n"}}},
      {"missing reference and answer", {}, 2, Report(2, ReferenceOpenSite), {}},
      {"missing reference leaves the score file and its mark alone",
       {{"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n" + Mark}},
       2,
       Report(2, ReferenceOpenSite),
       {{"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n" + Mark}}},
      {"answer not a number: new score file stays empty",
       {{"3.OUT", "4\r\n"}, {"ruv.out", "abc\r\n"}},
       106,
       Report(106, ContestantReadSite),
       {{"3.OUT", "4\r\n"}, {"ruv.out", "abc\r\n"}, {"PUNCTAJ.TXT", ""}}},
      {"answer not a number: existing score file unchanged",
       {{"3.OUT", "4\r\n"}, {"ruv.out", "12abc"}, {"PUNCTAJ.TXT", "15\r\n"}},
       106,
       Report(106, ContestantReadSite),
       {{"3.OUT", "4\r\n"}, {"ruv.out", "12abc"}, {"PUNCTAJ.TXT", "15\r\n"}}},
      {"answer out of range",
       {{"3.OUT", "4\r\n"}, {"ruv.out", "2147483648"}, {"PUNCTAJ.TXT", "15\r\n"}},
       106,
       Report(106, ContestantReadSite),
       {{"3.OUT", "4\r\n"}, {"ruv.out", "2147483648"}, {"PUNCTAJ.TXT", "15\r\n"}}},
      {"a failed run leaves the marks as they were",
       {{"3.OUT", "4\r\n"}, {"ruv.out", "abc"}, {"PUNCTAJ.TXT", "15\r\n" + Mark + "0\r\n"}},
       106,
       Report(106, ContestantReadSite),
       {{"3.OUT", "4\r\n"}, {"ruv.out", "abc"}, {"PUNCTAJ.TXT", "15\r\n" + Mark + "0\r\n"}}},
      {"reference not a number",
       {{"3.OUT", "four\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}},
       106,
       Report(106, ReferenceReadSite),
       {{"3.OUT", "four\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}}},
      {"bad reference is never read when the answer is absent",
       {{"3.OUT", "four\r\n"}},
       0,
       Absent,
       {{"3.OUT", "four\r\n"}, {"PUNCTAJ.TXT", "0\r\n"}}},
  };
  ExpectRuns(cases);
}

struct ScoreWriteCase {
  const char* what;
  std::string contestant;  // empty: no ruv.out
  std::string verdict;
  unsigned closeSite;
};

// A score file already at the file-size limit: its line cannot be written,
// and the check after its close ends the run after the verdict lines.
TEST(E2eFailures, ScoreLineThatCannotBeWrittenEndsTheRunAfterTheVerdict) {
  if (OnWindows()) GTEST_SKIP() << "Wine reports the Linux file-size limit as a general failure";
  const std::string score = [] {
    std::string lines;
    for (int i = 0; i < 50; ++i) lines += "15\r\n";
    return lines;
  }();
  const ScoreWriteCase cases[] = {
      {"correct", "4\r\n", Correct("Ion", 3, 5), CorrectScoreCloseSite},
      {"incorrect", "5\r\n", Incorrect(3, 5, 4), IncorrectScoreCloseSite},
      {"absent", "", Absent, AbsentScoreCloseSite},
  };
  for (const ScoreWriteCase& c : cases) {
    for (const bool toFile : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (toFile ? ", output to a file" : ", output captured"));
      Scratch s;
      Files before = {{"3.OUT", "4\r\n"}, {"PUNCTAJ.TXT", score}};
      if (!c.contestant.empty()) before["ruv.out"] = c.contestant;
      s.PutAll(before);
      RunOptions options{.args = {"3", "Ion"}, .limit = Limit{RLIMIT_FSIZE, score.size()}};
      if (toFile) options.outputPath = s.side("stdout").string();

      const Outcome r = s.Run(options);

      const std::string out = toFile ? ReadBytes(s.side("stdout")) : r.out;
      EXPECT_EQ(r.status, 101) << r;
      EXPECT_EQ(out, c.verdict + Report(101, c.closeSite));
      EXPECT_EQ(s.Contents(), before);
    }
  }
}

// The process may hold only the standard handles and one file more.
TEST(E2eFailures, NoFreeHandleForTheScoreFile) {
  if (OnWindows()) GTEST_SKIP() << "a descriptor limit starves Wine itself, not the grader";
  const Files answered = {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}};
  // With no handle free, not even the directory can be searched for a score
  // file spelled in other letters, so the grader cannot tell that none
  // exists: it does not create one, and the open's check ends the run.
  for (const Files& before : {With(answered, "PUNCTAJ.TXT", "15\r\n"), answered}) {
    SCOPED_TRACE(before.count("PUNCTAJ.TXT") != 0 ? "existing score file" : "missing score file");
    Scratch s;
    s.PutAll(before);
    const Outcome r = s.Run(RunOptions{.args = {"3", "Ion"}, .limit = Limit{RLIMIT_NOFILE, 4}});
    EXPECT_EQ(r.status, 4) << r;
    EXPECT_EQ(r.out, Report(4, ScoreOpenSite));
    EXPECT_EQ(s.Contents(), before);
  }
}

// Room for the reference and the score file, none for the answer file: the
// answer is there, so the grader's own failure ends the run, and the
// contestant does not lose the test's points to it.
TEST(E2eFailures, NoFreeHandleForTheAnswerEndsTheRunWithNoScoreLine) {
  if (OnWindows()) GTEST_SKIP() << "a descriptor limit starves Wine itself, not the grader";
  Scratch s;
  const Files before = {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}};
  s.PutAll(before);

  const Outcome r = s.Run(RunOptions{.args = {"3", "Ion"}, .limit = Limit{RLIMIT_NOFILE, 5}});

  EXPECT_EQ(r.status, 4) << r;
  EXPECT_EQ(r.out, Report(4, ContestantOpenSite));
  EXPECT_EQ(s.Contents(), before);
}

// ---------------------------------------------------------------------------
// Standard output

TEST(E2eStandardOutput, RedirectedToAFileHoldsExactlyWhatWasPrinted) {
  struct Case {
    const char* what;
    Files before;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {"correct", {{"3.OUT", "4"}, {"ruv.out", "4"}}, 0, Correct("Ion", 3, 5)},
      {"incorrect", {{"3.OUT", "4"}, {"ruv.out", "-4"}}, 0, Incorrect(3, -4, 4)},
      {"absent", {{"3.OUT", "4"}}, 0, Absent},
      {"failed check", {{"ruv.out", "4"}}, 2, Report(2, ReferenceOpenSite)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.PutAll(c.before);

    const Outcome r =
        s.Run(RunOptions{.args = {"3", "Ion"}, .outputPath = s.side("stdout").string()});

    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(ReadBytes(s.side("stdout")), c.out);
  }
}

TEST(E2eStandardOutput, OutputThatCannotBeWrittenDoesNotChangeTheEnd) {
  struct Case {
    const char* what;
    RunOptions options;
  };
  const Case cases[] = {
      {"full device", RunOptions{.args = {"3", "Ion"}, .outputPath = "/dev/full"}},
      {"pipe with no reader", RunOptions{.args = {"3", "Ion"}, .outputReaderGone = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      SCOPED_TRACE("graded run");
      Scratch s;
      const Files before = {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}};
      s.PutAll(before);
      const Outcome r = s.Run(c.options);
      EXPECT_EQ(r.status, 0) << r;
      EXPECT_EQ(s.Contents(), With(before, "PUNCTAJ.TXT", "15\r\n5\r\n"));
    }
    {
      SCOPED_TRACE("failed check");
      Scratch s;
      const Files before = {{"3.OUT", "4\r\n"}, {"ruv.out", "x\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}};
      s.PutAll(before);
      const Outcome r = s.Run(c.options);
      EXPECT_EQ(r.status, 106) << r;
      EXPECT_EQ(s.Contents(), before);
    }
  }
}

// The grader started with one standard handle closed: none of the files it
// opens takes that handle's place (the score file would otherwise be
// refused, or the verdict land in it), what it prints goes wherever standard
// output points or nowhere when that is the closed one, and nothing goes to
// standard error.
TEST(E2eStandardHandles, OneClosedAtTheStartIsNeverAFilesHandle) {
  struct Case {
    const char* what;
    std::string answer;
    int status;
    std::string out;
    std::string score;
  };
  const Case cases[] = {
      {"verdict", "4\r\n", 0, Correct("Ion", 3, 5), "15\r\n5\r\n"},
      {"run error", "x\r\n", 106, Report(106, ContestantReadSite), "15\r\n"},
  };
  for (const int closed : {0, 1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", handle " + std::to_string(closed) + " closed");
      Scratch s;
      const Files before = {{"3.OUT", "4\r\n"}, {"ruv.out", c.answer}, {"PUNCTAJ.TXT", "15\r\n"}};
      s.PutAll(before);
      // The shell sends standard error to a side file, then closes one handle.
      const std::string redirections = "2>\"$0\" " + std::to_string(closed) + ">&-";
      RunOptions options{
          .args = {"3", "Ion"},
          .wrapper = {"sh", "-c", "exec \"$@\" " + redirections, s.side("stderr").string()}};

      const Outcome r = s.Run(options);

      EXPECT_EQ(r.status, c.status) << r;
      EXPECT_EQ(r.out, closed == 1 ? "" : c.out);
      EXPECT_EQ(ReadBytes(s.side("stderr")), "");
      EXPECT_EQ(s.Contents(), With(before, "PUNCTAJ.TXT", c.score));
    }
  }
}

// Standard output that is no terminal is written in 128-byte pieces: a
// verdict shorter than that is written at the end, after the score line is
// on disk, while one of 128 bytes or more (a name of 87 characters for test
// 3) fills the buffer and is written before the score line, so that a write
// that fails there ends the run with no score line.
TEST(E2eStandardOutput, AVerdictThatFillsTheBufferIsWrittenBeforeTheScoreLine) {
  struct Case {
    const char* what;
    size_t nameLength;
    RunOptions options;
    int status;
    std::string score;
    // The Windows grader's status where it differs.
    int windowsStatus = -1;
    const char* notOnWindows = nullptr;
  };
  const RunOptions brokenPipe{.outputReaderGone = true};
  const RunOptions fullDevice{.outputPath = "/dev/full"};
  // Wine answers a write to a Linux pipe with no reader with
  // ERROR_PIPE_NOT_CONNECTED, which the Windows host maps to 31.
  const int wineBrokenPipe = 31;
  const char* const deviceIsConsole =
      "Wine shows /dev/full as a character device, where a short write is no failure";
  const Case cases[] = {
      {"127 bytes to a pipe with no reader", 86, brokenPipe, 0, "5\r\n"},
      {"128 bytes to a pipe with no reader", 87, brokenPipe, 29, "", wineBrokenPipe},
      {"127 bytes to a full device", 86, fullDevice, 0, "5\r\n", -1, deviceIsConsole},
      {"128 bytes to a full device", 87, fullDevice, 101, "", -1, deviceIsConsole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (OnWindows() && c.notOnWindows != nullptr) {
      std::printf("  not on Windows: %s (%s)\n", c.what, c.notOnWindows);
      continue;
    }
    Scratch s;
    s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}});
    RunOptions options = c.options;
    options.args = {"3", std::string(c.nameLength, 'N')};

    const Outcome r = s.Run(options);

    EXPECT_EQ(r.status, OnWindows() && c.windowsStatus >= 0 ? c.windowsStatus : c.status) << r;
    EXPECT_EQ(ReadBytes(s.work() / "PUNCTAJ.TXT"), c.score);
  }
}

// ---------------------------------------------------------------------------
// The break key

TEST(E2eBreak, InterruptWhileReadingStandardInputEndsWith255AndPrintsNothing) {
  Scratch s;
  const Files before = {{"ruv.out", "4\r\n"}};
  s.PutAll(before);

  const Outcome r =
      s.Run(RunOptions{.inputHeldOpen = true, .signal = SIGINT, .signalWhenExists = "PUNCTAJ.TXT"});

  EXPECT_EQ(r.status, 255) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(s.Contents(), With(before, "PUNCTAJ.TXT", ""));
}

// ---------------------------------------------------------------------------
// Files the grader's user may not write

const std::vector<std::string> Unprivileged = {"setpriv", "--reuid=65534", "--regid=65534",
                                               "--clear-groups"};

// The words that run the grader as the unprivileged user. Wine keeps one
// prefix per user, so the Windows grader gets one of its own in home,
// made by its first run.
std::vector<std::string> UnprivilegedWrapper(const Scratch& home) {
  std::vector<std::string> words = Unprivileged;
  if (OnWindows()) {
    const fs::path dir = home.side("wine");
    fs::create_directory(dir);
    if (chown(dir.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown: " << std::strerror(errno);
    words.insert(words.end(),
                 {"env", "HOME=" + dir.string(), "WINEPREFIX=" + (dir / "prefix").string()});
  }
  return words;
}

// On Windows the files are marked read-only: Wine shows a file that no one
// may write with the read-only attribute.
TEST(E2ePermissions, ScoreFileThatMayNotBeWrittenEndsTheRunUnchanged) {
  Scratch home;
  const std::vector<std::string> unprivileged = UnprivilegedWrapper(home);
  {
    Scratch probe;
    const Outcome r = probe.Run(RunOptions{.args = {"3"}, .wrapper = unprivileged});
    if (r.status != 2 || r.out != Report(2, ReferenceOpenSite)) {
      GTEST_SKIP() << "cannot run the grader as an unprivileged user with setpriv (" << r << ")";
    }
  }
  struct Case {
    const char* what;
    Files before;
    unsigned site;
  };
  const Case cases[] = {
      {"read-only score file",
       {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n" + Mark}},
       ScoreOpenSite},
      {"read-only score file and no answer",
       {{"3.OUT", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}},
       ScoreOpenSite},
      {"no score file in a directory that may not be written",
       {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}},
       ScoreCreateSite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.PutAll(c.before);
    for (const auto& [name, bytes] : c.before) {
      fs::permissions(s.work() / name, fs::perms(0444));
    }
    if (OnWindows() && c.before.count("PUNCTAJ.TXT") != 0) {
      const Outcome shown =
          s.Run(RunOptions{.command = WindowsCommand({"cmd", "/c", "attrib", "PUNCTAJ.TXT"})});
      EXPECT_NE(shown.out.substr(0, 10).find('R'), std::string::npos) << shown;
    }

    const Outcome r = s.Run(RunOptions{.args = {"3", "Ion"}, .wrapper = unprivileged});

    EXPECT_EQ(r.status, 5) << r;
    EXPECT_EQ(r.out, Report(5, c.site));
    EXPECT_EQ(s.Contents(), c.before);
  }
}

// No write bit for anyone is read-only for every user, the system's
// superuser included, as the read-only attribute is on MS-DOS and Windows:
// an operator's way to freeze a finished score sheet.
TEST(E2ePermissions, AScoreFileNoOneMayWriteIsReadOnlyForTheSuperuserToo) {
  if (geteuid() != 0) GTEST_SKIP() << "the tests do not run as the superuser";
  for (const bool answer : {true, false}) {
    SCOPED_TRACE(answer ? "with an answer" : "with no answer");
    Scratch s;
    Files before = {{"3.OUT", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n" + Mark}};
    if (answer) before["ruv.out"] = "4\r\n";
    s.PutAll(before);
    fs::permissions(s.work() / "PUNCTAJ.TXT", fs::perms(0444));

    const Outcome r = s.Run({"3", "Ion"});

    EXPECT_EQ(r.status, 5) << r;
    EXPECT_EQ(r.out, Report(5, ScoreOpenSite));
    EXPECT_EQ(s.Contents(), before);
  }
}

// ---------------------------------------------------------------------------
// Real faults: part of a score line reaching the disk, huge answers

// A limit one or two bytes past the score file's size lets the first bytes
// of the score line reach the disk; the run fails with 101 and takes them
// back, so that the next run's line cannot join them.
TEST(E2eFailures, APartOfTheScoreLineThatFittedIsTakenBack) {
  if (OnWindows()) GTEST_SKIP() << "Wine reports the Linux file-size limit as a general failure";
  const std::string score = "15\r\n5\r\n";
  for (const int test : {3, 0}) {
    for (const rlim_t room : {1, 2}) {
      SCOPED_TRACE("test " + std::to_string(test) + ", room for " + std::to_string(room));
      Scratch s;
      const std::string t = std::to_string(test);
      const Files before = {{t + ".OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", score}};
      s.PutAll(before);

      const Outcome r =
          s.Run(RunOptions{.args = {t, "Ion"}, .limit = Limit{RLIMIT_FSIZE, score.size() + room}});

      EXPECT_EQ(r.status, 101) << r;
      EXPECT_EQ(r.out, Correct("Ion", test, TestPoints[test]) + Report(101, CorrectScoreCloseSite));
      EXPECT_EQ(s.Contents(), before);
    }
  }
}

constexpr off_t HugeSize = off_t{200} << 20;

// Makes name a file of HugeSize bytes, then tail: NUL bytes (control
// characters, skipped like blanks, laid down sparsely), or the digit
// throughout.
void PutHuge(const Scratch& s, const std::string& name, std::optional<char> digit,
             const std::string& tail) {
  const fs::path path = s.work() / name;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  if (digit) {
    const std::string block(1 << 20, *digit);
    for (off_t done = 0; done < HugeSize; done += static_cast<off_t>(block.size())) {
      ASSERT_EQ(write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()))
          << std::strerror(errno);
    }
  }
  ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), HugeSize), static_cast<ssize_t>(tail.size()))
      << std::strerror(errno);
  close(fd);
}

// The reader keeps one 128-byte buffer whatever the file's size: a run over
// 200 MB peaks at the memory of a run over a few bytes, give or take the
// little that a sanitizer's runtime takes for itself on a long run.
TEST(E2eHugeAnswer, IsGradedWithoutTheGradersMemoryGrowing) {
  long smallRss = 0;
  {
    Scratch s;
    s.PutAll({{"3.OUT", "7\r\n"}, {"ruv.out", "7\r\n"}});
    const Outcome r = s.Run({"3", "Ion"});
    ASSERT_EQ(r.status, 0) << r;
    smallRss = r.maxRssKb;
  }
  struct Case {
    const char* what;
    std::optional<char> digit;
    std::string tail;
    std::string reference;
  };
  const Case cases[] = {
      {"blanks then a number", std::nullopt, "7\r\n", "7\r\n"},
      // One token of 200 MB of zeros: its first 32 characters are the
      // number 0, and the rest of the line is read through to its end.
      {"digits", '0', "\r\n", "0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.Put("3.OUT", c.reference);
    PutHuge(s, "ruv.out", c.digit, c.tail);

    const Outcome r = s.Run({"3", "Ion"});

    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, Correct("Ion", 3, 5));
    EXPECT_EQ(ReadBytes(s.work() / "PUNCTAJ.TXT"), "5\r\n");
    EXPECT_LE(r.maxRssKb, smallRss + 4096) << "a small run peaks at " << smallRss << " KB";
  }
}

// ---------------------------------------------------------------------------
// Many graders at once in one directory

// The command that runs the grader with args.
struct Command {
  std::vector<std::string> words;
};

Command GraderWith(std::initializer_list<std::string> args) {
  Command c{GraderCommand()};
  c.words.insert(c.words.end(), args);
  return c;
}

// Starts a command in dir with no standard input and standard output
// appended to outPath.
pid_t Start(const fs::path& dir, const Command& command, const fs::path& outPath) {
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) {
    ADD_FAILURE() << "cannot open " << outPath << ": " << std::strerror(errno);
    return -1;
  }
  const pid_t pid =
      StartProgram({.words = command.words, .dir = dir, .output = out, .error = STDERR_FILENO});
  close(out);
  return pid;
}

// The lines of a text ended by CR LF; a last piece with no line end is a
// line too, so that it shows.
std::multiset<std::string> LinesOf(const std::string& text) {
  std::multiset<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.insert(text.substr(at) + "<no line end>");
      break;
    }
    lines.insert(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Graders sharing one score file each add one whole line, however many run
// at once and however long each holds the file: the file is locked from
// its open to its close, and created by one of them only.
TEST(E2eConcurrency, GradersSharingOneScoreFileEachAddOneWholeLine) {
  struct Case {
    const char* what;
    int runs;
    int atOnce;
    bool largeAnswer;
    std::string scoreBefore;  // "" for none
    bool withLinuxGraders;    // every other run by the Linux grader
  };
  // Wine starts a program in tenths of a second: fewer runs there. Its
  // locks are the system's record locks, which the Linux grader's are too,
  // so the two graders can share a score file.
  const bool wine = OnWindows();
  const Case cases[] = {
      {"small answers, no score file at first", wine ? 64 : 300, wine ? 16 : 64, false, "", false},
      {"small answers, an existing score file", wine ? 48 : 300, wine ? 16 : 64, false, "15\r\n",
       false},
      // Every run holds the lock while it reads its 8 MB answer, so that all
      // of them are inside the window between the open and the close.
      {"large answers, no score file at first", wine ? 24 : 64, wine ? 24 : 64, true, "", false},
      {"large answers, the Windows and the Linux grader", wine ? 32 : 0, 32, true, "", true},
  };
  for (const Case& c : cases) {
    if (c.runs == 0) continue;
    SCOPED_TRACE(c.what);
    Scratch s;
    // Tests 0 to 4 are answered correctly, tests 5 to 9 not.
    for (int t = 0; t < 10; ++t) s.Put(std::to_string(t) + ".OUT", t < 5 ? "4\r\n" : "5\r\n");
    if (c.largeAnswer) {
      s.Put("ruv.out", std::string(8 << 20, ' ') + "4\r\n");
    } else {
      s.Put("ruv.out", "4\r\n");
    }
    if (!c.scoreBefore.empty()) s.Put("PUNCTAJ.TXT", c.scoreBefore);
    fs::create_directory(s.side("out"));

    std::multiset<std::string> expected = LinesOf(c.scoreBefore);
    std::map<pid_t, int> running;  // pid to run number
    int started = 0;
    int failures = 0;
    while (started < c.runs || !running.empty()) {
      while (started < c.runs && static_cast<int>(running.size()) < c.atOnce) {
        const int test = started % 10;
        Command command = GraderWith({std::to_string(test), "Ion"});
        if (c.withLinuxGraders && started % 2 == 1) {
          command.words = {RUV_GRADER_PATH, std::to_string(test), "Ion"};
        }
        const pid_t pid = Start(s.work(), command, s.side("out") / std::to_string(started));
        ASSERT_GT(pid, 0);
        running[pid] = started++;
        expected.insert(std::to_string(test < 5 ? TestPoints[test] : 0));
      }
      int status = 0;
      const pid_t done = waitpid(-1, &status, 0);
      ASSERT_GT(done, 0) << std::strerror(errno);
      const int run = running.at(done);
      running.erase(done);
      const int test = run % 10;
      const std::string out = ReadBytes(s.side("out") / std::to_string(run));
      if (OnWindows() && WIFEXITED(status) && WEXITSTATUS(status) == 1 && out.empty()) {
        // Wine failed to start it (see WineFailedToStart): it runs again.
        Command again = GraderWith({std::to_string(test), "Ion"});
        if (c.withLinuxGraders && run % 2 == 1)
          again.words = {RUV_GRADER_PATH, std::to_string(test), "Ion"};
        running[Start(s.work(), again, s.side("out") / std::to_string(run))] = run;
        continue;
      }
      const std::string verdict =
          test < 5 ? Correct("Ion", test, TestPoints[test]) : Incorrect(test, 4, 5);
      if ((!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out != verdict) && ++failures < 5) {
        ADD_FAILURE() << "run " << run << " ended with status " << status << ", output " << out;
      }
    }
    const std::string score = ReadBytes(s.work() / "PUNCTAJ.TXT");
    const std::multiset<std::string> lines = LinesOf(score);
    std::vector<std::string> missing;
    std::vector<std::string> extra;
    std::set_difference(expected.begin(), expected.end(), lines.begin(), lines.end(),
                        std::back_inserter(missing));
    std::set_difference(lines.begin(), lines.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    EXPECT_TRUE(missing.empty() && extra.empty())
        << lines.size() << " lines for " << expected.size() << " expected; missing "
        << ::testing::PrintToString(missing) << ", extra " << ::testing::PrintToString(extra);
    EXPECT_EQ(score.size() >= 2 ? score.substr(score.size() - 2) : score, "\r\n");
  }
}

// Runs that fail at once, all appending their reports to one log: each
// report goes out in one write, so no two are interleaved.
TEST(E2eConcurrency, ReportsOfRunsSharingOneLogStayWhole) {
  Scratch s;
  const int runs = OnWindows() ? 16 : 128;
  std::vector<pid_t> pids;
  for (int i = 0; i < runs; ++i) {
    pids.push_back(Start(s.work(), GraderWith({"3", "Ion"}), s.side("log")));
  }
  int reported = 0;
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A run that Wine failed to start (see WineFailedToStart) reports
    // nothing.
    if (OnWindows() && WIFEXITED(status) && WEXITSTATUS(status) == 1) continue;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    ++reported;
  }
  std::string expected;
  for (int i = 0; i < reported; ++i) expected += Report(2, ReferenceOpenSite);
  EXPECT_EQ(ReadBytes(s.side("log")), expected);
}

// ---------------------------------------------------------------------------
// Answers that are no files of the contestant's own

// Holds a FIFO open for writing, with an answer written into it, for as
// long as it lives.
class FifoWriter {
 public:
  explicit FifoWriter(const fs::path& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << std::strerror(errno);
    EXPECT_EQ(write(fd_, "4\r\n", 3), 3);
  }
  ~FifoWriter() { close(fd_); }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

 private:
  int fd_;
};

// Binds a socket at path for as long as it lives.
class BoundSocket {
 public:
  explicit BoundSocket(const fs::path& path) : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    EXPECT_EQ(listen(fd_, 1), 0);
  }
  ~BoundSocket() { close(fd_); }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;

 private:
  int fd_;
};

// With the score file in place, the Linux grader holds the reference on
// descriptor 3 and the score file on descriptor 4 when it opens the answer.
// Under Wine the same cases hold: Wine shows a FIFO or a device as no disk
// file, and a socket or a terminal as a device that does not exist.
TEST(E2eHostileAnswers, AnAnswerCountsOnlyAsARegularFileOfItsOwn) {
  struct Case {
    const char* what;
    void (*arrange)(const Scratch&);
    bool graded;  // as a correct answer; else absent
  };
  const Case cases[] = {
      {"a FIFO with no writer",
       [](const Scratch& s) { ASSERT_EQ(mkfifo((s.work() / "ruv.out").c_str(), 0644), 0); }, false},
      {"a FIFO with a writer",
       [](const Scratch& s) { ASSERT_EQ(mkfifo((s.work() / "ruv.out").c_str(), 0644), 0); }, false},
      {"/dev/zero", [](const Scratch& s) { fs::create_symlink("/dev/zero", s.work() / "ruv.out"); },
       false},
      {"/dev/urandom",
       [](const Scratch& s) { fs::create_symlink("/dev/urandom", s.work() / "ruv.out"); }, false},
      {"/dev/tty", [](const Scratch& s) { fs::create_symlink("/dev/tty", s.work() / "ruv.out"); },
       false},
      {"a socket", [](const Scratch&) {}, false},
      {"the grader's own handle of the reference",
       [](const Scratch& s) { fs::create_symlink("/proc/self/fd/3", s.work() / "ruv.out"); },
       false},
      {"the grader's own handle of the score file",
       [](const Scratch& s) { fs::create_symlink("/proc/self/fd/4", s.work() / "ruv.out"); },
       false},
      {"a hard link to the reference",
       [](const Scratch& s) { fs::create_hard_link(s.work() / "3.OUT", s.work() / "ruv.out"); },
       false},
      {"a symbolic link to the reference",
       [](const Scratch& s) { fs::create_symlink("3.OUT", s.work() / "ruv.out"); }, false},
      {"a symbolic link to the score file",
       [](const Scratch& s) { fs::create_symlink("PUNCTAJ.TXT", s.work() / "ruv.out"); }, false},
      {"a dangling link",
       [](const Scratch& s) { fs::create_symlink("nowhere", s.work() / "ruv.out"); }, false},
      {"a directory", [](const Scratch& s) { fs::create_directory(s.work() / "ruv.out"); }, false},
      {"a symbolic link to a regular file elsewhere",
       [](const Scratch& s) {
         WriteBytes(s.side("answer"), "4\r\n");
         fs::create_symlink(s.side("answer"), s.work() / "ruv.out");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);

    Scratch s;
    s.PutAll({{"3.OUT", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}});
    c.arrange(s);
    std::optional<FifoWriter> writer;
    if (std::string(c.what) == "a FIFO with a writer") writer.emplace(s.work() / "ruv.out");
    std::optional<BoundSocket> socket;
    if (std::string(c.what) == "a socket") socket.emplace(s.work() / "ruv.out");

    const auto start = Clock::now();
    const Outcome r = s.Run(
        RunOptions{.args = {"3", "Ion"}, .deadline = std::chrono::seconds(OnWindows() ? 20 : 5)});

    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, c.graded ? Correct("Ion", 3, 5) : Absent);
    EXPECT_EQ(ReadBytes(s.work() / "PUNCTAJ.TXT"), c.graded ? "15\r\n5\r\n" : "15\r\n0\r\n");
    EXPECT_EQ(ReadBytes(s.work() / "3.OUT"), "4\r\n");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(OnWindows() ? 20 : 5));
  }
}

// ---------------------------------------------------------------------------
// Small stacks

#if defined(RUV_STATIC_GRADER_PATH)
// Runs program in dir at the given stack limit, with an environment padded
// by pad bytes and the address space laid out the same on every run, so
// that each limit and pad stand for one exact amount of free stack.
int RunAtStack(const std::string& program, const fs::path& dir, rlim_t limit, size_t pad,
               const fs::path& outPath) {
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    ADD_FAILURE() << "cannot open " << outPath << ": " << std::strerror(errno);
    return -1;
  }
  const pid_t pid = StartProgram({.words = {program, "3", "Ion"},
                                  .dir = dir,
                                  .output = out,
                                  .environment = {"PAD=" + std::string(pad, 'x')},
                                  .ownEnvironment = false,
                                  .limit = Limit{RLIMIT_STACK, limit},
                                  .fixedLayout = true});
  close(out);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

#endif

// A piece of an answer file: bytes, or a hole of that many bytes, which the
// file system keeps no data for and which reads as NUL bytes.
struct Piece {
  std::string bytes;
  off_t hole = 0;
};

// Writes the pieces to the file: as a sparse file, holes left by moving
// past them, or dense, every NUL byte written. Gives false when the file
// system refuses the size.
bool WritePieces(const fs::path& path, const std::vector<Piece>& pieces, bool sparse) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  off_t at = 0;
  bool ok = true;
  for (const Piece& p : pieces) {
    if (p.hole != 0 && sparse) {
      at += p.hole;
      ok = ok && ::ftruncate(fd, at) == 0;
      continue;
    }
    const std::string bytes =
        p.hole != 0 ? std::string(static_cast<size_t>(p.hole), '\0') : p.bytes;
    ok = ok && ::pwrite(fd, bytes.data(), bytes.size(), at) == static_cast<ssize_t>(bytes.size());
    at += static_cast<off_t>(bytes.size());
  }
  ::close(fd);
  return ok;
}

// A sparse answer or reference is graded exactly as the same bytes written
// out: its holes read as the NUL bytes they are, which the number reader
// skips as blanks before a number, which end a number, and which the rest
// of a line passes over, whatever the hole's place.
TEST(E2eHostileAnswers, ASparseFileIsGradedAsTheSameBytesWrittenOut) {
  constexpr off_t Hole = 1 << 20;
  struct Case {
    const char* what;
    std::vector<Piece> contestant;
    std::vector<Piece> reference;
    std::string out;
  };
  const std::vector<Piece> ref42 = {{"42\r\n"}};
  const std::string correct = Correct("Ion", 3, 5);
  const std::string nothing = Incorrect(3, 0, 42);
  const Case cases[] = {
      {"a hole before the number", {{"", Hole}, {"42\r\n"}}, ref42, correct},
      {"blanks, a hole, the number", {{"  \t"}, {"", Hole}, {" 42"}}, ref42, correct},
      {"a hole after the number, no line end", {{"42"}, {"", Hole}}, ref42, correct},
      {"a hole after an LF, no CR to end the line", {{"42\n"}, {"", Hole}}, ref42, correct},
      {"a hole in the rest of the line", {{"42 x"}, {"", Hole}, {"\r\n7"}}, ref42, correct},
      {"a hole after the CR", {{"42\r"}, {"", Hole}, {"\n"}}, ref42, correct},
      {"a hole inside the number", {{"4"}, {"", Hole}, {"2\r\n"}}, ref42, Incorrect(3, 4, 42)},
      {"a hole after the sign",
       {{"-"}, {"", Hole}, {"42"}},
       ref42,
       Report(106, ContestantReadSite)},
      {"a hole, then the mark",
       {{"", Hole},
        {"\x1a"
         "42"}},
       ref42,
       nothing},
      {"only a hole", {{"", Hole}}, ref42, nothing},
      {"two holes", {{"", Hole}, {"\r\n"}, {"", Hole}, {"$2A"}}, ref42, correct},
      // Written NUL bytes, no hole, with the number in the same block.
      {"NUL bytes, then the number", {{"  " + std::string(1000, '\0') + "42"}}, ref42, correct},
      {"a hole in the reference", {{"42"}}, {{"", Hole}, {"42\r\n"}, {"", Hole}}, correct},
      {"a hole after the reference's number",
       {{"43"}},
       {{"42 "}, {"", Hole}},
       Incorrect(3, 43, 42)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool sparse : {false, true}) {
      SCOPED_TRACE(sparse ? "sparse" : "dense");
      Scratch s;
      s.Put("PUNCTAJ.TXT", "15\r\n");
      ASSERT_TRUE(WritePieces(s.work() / "ruv.out", c.contestant, sparse));
      ASSERT_TRUE(WritePieces(s.work() / "3.OUT", c.reference, sparse));
      const Outcome r = s.Run({"3", "Ion"});
      const bool failed = c.out.rfind("Runtime error", 0) == 0;
      EXPECT_EQ(r.status, failed ? 106 : 0) << r;
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), failed             ? "15\r\n"
                                                : c.out == correct ? "15\r\n5\r\n"
                                                                   : "15\r\n0\r\n");
    }
  }
}

// An answer whose holes make it terabytes long (the largest size the file
// system takes) is graded at once, not read for hours while the score
// file's lock waits: what reading every byte would give.
TEST(E2eHostileAnswers, AHugeSparseAnswerIsGradedAtOnce) {
  if (OnWindows()) GTEST_SKIP() << "the Windows host reads a sparse file through";
  struct Case {
    const char* what;
    bool holeFirst;
    std::string out;
  };
  const Case cases[] = {
      {"the number, then the hole", false, Correct("Ion", 3, 5)},
      {"the hole, then the number", true, Correct("Ion", 3, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.PutAll({{"3.OUT", "42\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}});
    bool made = false;
    for (const off_t size : {off_t{1} << 62, (off_t{15} << 40), off_t{1} << 40}) {
      std::vector<Piece> pieces = {{"", size}, {"42\r\n"}};
      if (!c.holeFirst) pieces = {{"42\n"}, {"", size}};
      if ((made = WritePieces(s.work() / "ruv.out", pieces, true))) break;
    }
    if (!made) GTEST_SKIP() << "the file system takes no file of a terabyte";
    const int fd = ::open((s.work() / "ruv.out").c_str(), O_RDONLY);
    const bool holesKnown = ::lseek(fd, 0, c.holeFirst ? SEEK_DATA : SEEK_HOLE) < 1 << 20;
    ::close(fd);
    if (!c.holeFirst && !holesKnown) GTEST_SKIP() << "the file system tells of no holes";
    // Long enough for any run; reading the hole would take hours.
    const Outcome r = s.Run(RunOptions{.args = {"3", "Ion"}, .deadline = std::chrono::seconds(20)});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, c.out);
    // (Not Contents(), which would read the answer's terabytes.)
    EXPECT_EQ(ReadBytes(s.work() / "PUNCTAJ.TXT"), "15\r\n5\r\n");
  }
}

// Wherever a statically linked C program that does nothing can start, the
// grader grades, or ends with 202 and its report: never with a signal.
TEST(E2eStack, TheGraderNeverDiesWhereAProgramCanStart) {
#if !defined(RUV_STATIC_GRADER_PATH)
  GTEST_SKIP() << "the grader is measured only as it is released: the sanitizers' run-time "
                  "cannot be linked statically and needs far more stack, and a coverage "
                  "build's exit writes its data";
#else
  if (OnWindows()) GTEST_SKIP() << "a stack limit is set on Linux processes only";
  Scratch s;
  // Both programs at paths of one length, so that the system lays out
  // their stacks alike.
  fs::create_directory(s.side("bin"));
  const fs::path grader = s.side("bin") / "g";
  const fs::path noop = s.side("bin") / "n";
  fs::copy_file(RUV_STATIC_GRADER_PATH, grader);
  fs::copy_file(RUV_NOOP_PROBE_PATH, noop);
  s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}});
  int graded = 0;
  int refused = 0;
  int problems = 0;
  for (rlim_t pages = 1; pages <= 16; ++pages) {
    for (size_t pad = 0; pad < 4096; pad += 128) {
      const rlim_t limit = pages * 4096;
      if (RunAtStack(noop.string(), s.work(), limit, pad, s.side("out")) != 0) continue;
      for (const bool scoreFile : {false, true}) {
        fs::remove(s.work() / "PUNCTAJ.TXT");
        if (scoreFile) s.Put("PUNCTAJ.TXT", "15\r\n");
        const int status = RunAtStack(grader.string(), s.work(), limit, pad, s.side("out"));
        const std::string out = ReadBytes(s.side("out"));
        const std::string score =
            fs::exists(s.work() / "PUNCTAJ.TXT") ? ReadBytes(s.work() / "PUNCTAJ.TXT") : "<none>";
        const std::string before = scoreFile ? "15\r\n" : "<none>";
        const bool ok =
            (status == 0 && out == Correct("Ion", 3, 5) &&
             score == (scoreFile ? "15\r\n5\r\n" : "5\r\n")) ||
            (status == 202 && out == "Runtime error 202 at 0000:0014.\r\n" && score == before);
        graded += status == 0;
        refused += status == 202;
        if (!ok && ++problems < 5) {
          ADD_FAILURE() << limit << " bytes of stack, " << pad << " more of environment, "
                        << (scoreFile ? "with" : "without") << " a score file: status " << status
                        << ", output \"" << out << "\", score file \"" << score << "\"";
        }
      }
    }
  }
  EXPECT_GT(graded, 0);
  EXPECT_GT(refused, 0);
#endif
}

// ---------------------------------------------------------------------------
// A flood of breaks

// Break after break while the grader reads a long answer, from senders on
// other processors: the run ends with 255, or by the signal's own action
// once the grader has put back the handler it found, and never by a crash;
// the score file gets at most one whole line.
TEST(E2eBreak, AFloodOfInterruptsNeverCrashesTheGrader) {
  if (OnWindows()) {
    GTEST_SKIP() << "Wine passes each SIGINT on as a console event on a thread of its own: under "
                    "a flood it runs out of descriptors, kills its own process or drops the "
                    "events, whatever the program does";
  }
  Scratch s;
  s.Put("3.OUT", "4\r\n");
  s.Put("ruv.out", std::string(64 << 20, ' ') + "4\r\n");
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove(s.work() / "PUNCTAJ.TXT");
    const pid_t pid = Start(s.work(), GraderWith({"3", "Ion"}), s.side("out"));
    ASSERT_GT(pid, 0);
    // The score file is made once start-up is over.
    const auto start = Clock::now();
    const auto running = [pid] {
      siginfo_t exited{};
      return waitid(P_PID, static_cast<id_t>(pid), &exited, WEXITED | WNOHANG | WNOWAIT) == 0 &&
             exited.si_pid == 0;
    };
    while (!fs::exists(s.work() / "PUNCTAJ.TXT") && running() &&
           Clock::now() - start < std::chrono::seconds(30)) {
      std::this_thread::yield();
    }
    std::vector<pid_t> senders;
    for (int i = 0; i < 3; ++i) {
      const pid_t sender = fork();
      if (sender == 0) {
        while (kill(pid, SIGINT) == 0) {
        }
        _exit(0);
      }
      senders.push_back(sender);
    }
    // The grader is reaped only once the senders are gone, so that its
    // number cannot pass to another process while they still send.
    while (running()) {
      kill(pid, SIGINT);
      if (Clock::now() - start > std::chrono::seconds(30)) {
        kill(pid, SIGKILL);
        ADD_FAILURE() << "the grader did not end";
      }
    }
    for (const pid_t sender : senders) {
      kill(sender, SIGKILL);
      waitpid(sender, nullptr, 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const bool ended = (WIFEXITED(status) && WEXITSTATUS(status) == 255) ||
                       (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    EXPECT_TRUE(ended) << (WIFSIGNALED(status) ? "signal " : "status ")
                       << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    const std::string score = ReadBytes(s.work() / "PUNCTAJ.TXT");
    EXPECT_TRUE(score.empty() || score == "5\r\n") << score;
  }
}

// ---------------------------------------------------------------------------
// The Windows command line

// A batch file runs the grader with exactly the command line that it
// spells, as an operator's batch loop does: the system hands the grader the
// text after its name with every quote in it.
TEST(E2eWindows, TheGraderGetsTheCommandLineAsWritten) {
  if (!OnWindows()) GTEST_SKIP() << "the Windows grader only";
  const std::string exe = WindowsGraderPath();
  struct Case {
    const char* what;
    std::string line;
    std::string out;
  };
  const Case cases[] = {
      {"a quoted name keeps its opening quote", exe + " 3 \"Ion Popescu\"", Correct("\"Ion", 3, 5)},
      {"a quoted program name ends at its closing quote", "\"" + exe + "\" 3 Ion",
       Correct("Ion", 3, 5)},
      {"blanks and TABs between the words", exe + "\t 3 \t  Ion  ", Correct("Ion", 3, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    const Files before = {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}};
    s.PutAll(before);
    s.Put("grade.bat", "@echo off\r\n" + c.line + "\r\n");

    const Outcome r = s.Run(RunOptions{.command = WindowsCommand({"cmd", "/c", "grade.bat"})});

    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(s.Contents(), With(With(before, "grade.bat", "@echo off\r\n" + c.line + "\r\n"),
                                 "PUNCTAJ.TXT", "5\r\n"));
  }
}

}  // namespace
}  // namespace ruv::testing
