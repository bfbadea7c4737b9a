/*
 * Drives RunContest and WithReportFault against an in-memory host, checking exit statuses,
 * messages and the bytes of the files left behind. A typical test fills a FakeContestHost with
 * PutContest, sets its knobs (an interrupt at a numbered run, a replaced grader, a clock, a
 * failing call), calls Grade, then reads the host's nodes, output and error. Runs are counted from
 * the check's first one, so with one job a run's number tells which contestant and test it belongs
 * to. The resume tests rely on one host keeping its files between two calls of Grade, with the
 * interrupt cleared in between. Refusals are tested by comparing the host's nodes before and
 * after.
 */
#include "contest/steps/contest_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "contest/host/forwarding_contest_host.h"
#include "support/fake_contest_host.h"

namespace ruv::contest {
namespace {

using testing::FakeContestHost;
using testing::FakeNode;

// The runs of the check before the first run: each reference against itself.
const int kCheckRuns = 10;

// The sheets a grading writes without further options. standings-public.html is left out because
// it exists just for gradings asked for with --public, which have tests of their own.
const char* const kSheets[] = {"scores.csv", "verdicts.csv", "totals.txt", "problems.txt",
                               "standings.html"};

// A contest of three contestants on the fake: Ana right on every test, bob
// with a wrong answer, a text answer, a link and a missing output, Cris
// with nothing.
void PutContest(FakeContestHost& host) {
  // Tests 0 to 9 hold their own number as the right answer. For bob, test 1 says 9 (wrong), test 6
  // says six (no number), test 7 becomes the link below, and tests 8 and 9 stay missing. The
  // expected sheets further down depend on these exact choices.
  for (int t = 0; t < 10; ++t) {
    const std::string n = std::to_string(t);
    host.PutFile("/c/reference/" + n + ".OUT", n + "\r\n");
    host.PutFile("/c/contestants/Ana/" + n + ".out", n + "\r\n");
    if (t < 7) {
      host.PutFile("/c/contestants/bob/" + n + ".out", (t == 1   ? "9"
                                                        : t == 6 ? "six"
                                                                 : n) +
                                                           "\r\n");
    }
  }
  // The link leads to the right answer itself, so a runner that followed it would give bob the
  // points of test 7.
  host.PutLink("/c/contestants/bob/7.out", "/c/reference/7.OUT");
  host.PutDirectory("/c/contestants/Cris");
}

// The arguments leave out the program's name, as RunContest expects. A relative results name such
// as r ends up under /home, which is why the tests look for /home/r.
int Grade(FakeContestHost& host, std::vector<std::string> arguments) {
  return RunContest(host, arguments);
}

// Grades the contest at /c into r, stopped by an interrupt at the second
// contestant's first run, and leaves the host ready for the resume.
int GradeInterrupted(FakeContestHost& host) {
  // One job makes the order of runs fixed: runs 1 to 10 are the check, 11 to 20 are Ana's, so 10 +
  // 11 = 21 is bob's test 0. Ana is then wholly graded and bob not at all.
  host.interruptAtRun = kCheckRuns + 11;
  const int status = Grade(host, {"-j", "1", "ruv-grader", "/c", "r"});
  // Both fields are cleared because the same host, with its files, serves the resume; a flag left
  // set would stop that one as well.
  host.interrupted = false;
  host.interruptAtRun = 0;
  return status;
}

// Every file under a directory, by its path there.
std::map<std::string, std::string> FilesUnder(const FakeContestHost& host, const std::string& dir) {
  // The result is keyed by the path below the directory, with its leading slash, so that trees
  // from different hosts or directories can be compared with one equality.
  std::map<std::string, std::string> files;
  for (const auto& [path, node] : host.nodes) {
    // The slash is part of the compared prefix: /home/r/scores.csv belongs to /home/r, while
    // /home/r2/scores.csv does not.
    if (path.compare(0, dir.size() + 1, dir + "/") == 0)
      files[path.substr(dir.size())] = node.bytes;
  }
  return files;
}

// A wrong, unreadable or missing answer is still a graded run, so this contest ends with status 0
// although bob and Cris lose points.
TEST(ContestRunner, GradesEveryContestantAndWritesEachSheetWhole) {
  FakeContestHost host;
  PutContest(host);
  EXPECT_EQ(Grade(host, {"ruv-grader", "/c"}), kEveryRunGraded) << host.error;
  // With no results directory named, the name is made from the contest's last path part plus
  // -results and put in the current directory, here /home.
  const std::string results = "/home/c-results";  // beside the contest's name
  EXPECT_EQ(
      host.Find(results + "/verdicts.csv")->bytes,
      "contestant,test 0,test 1,test 2,test 3,test 4,test 5,test 6,test 7,test 8,test 9\r\n"
      "Ana,correct,correct,correct,correct,correct,correct,correct,correct,correct,correct\r\n"
      "bob,correct,incorrect,correct,correct,correct,correct,no whole number: status 106,"
      "absent: link or no regular file,absent,absent\r\n"
      "Cris,absent,absent,absent,absent,absent,absent,absent,absent,absent,absent\r\n");
  // The first 88 bytes are the heading line, so the comparison starts at the first contestant. The
  // last column is the total: bob has 15 + 0 + 5 + 5 + 5 + 10 = 40, with nothing for tests 6 to 9.
  EXPECT_EQ(host.Find(results + "/scores.csv")->bytes.substr(88),
            "Ana,15,5,5,5,5,10,10,15,15,15,100\r\n"
            "bob,15,0,5,5,5,10,0,0,0,0,40\r\n"
            "Cris,0,0,0,0,0,0,0,0,0,0,0\r\n");
  // Bob's tests 8 and 9 are missing too but get no line here: a single absent output shows in the
  // verdicts alone. A contestant with no outputs whatever gets one line for the lot, not ten.
  EXPECT_EQ(host.Find(results + "/problems.txt")->bytes,
            "bob test 6: no whole number, 0 points: Runtime error 106 at 0000:0113.\n"
            "bob test 7: graded absent: the output is a link\n"
            "Cris: no outputs (0.out to 9.out), every test graded absent\n");
  for (const char* sheet : kSheets) {
    const std::string path = results + "/" + sheet;
    // Each sheet must be written once, through the host's whole-file write and by no other kind of
    // write, so a reader does not meet a half-written sheet.
    EXPECT_EQ(std::count(host.wholeWrites.begin(), host.wholeWrites.end(), path), 1) << sheet;
    EXPECT_EQ(std::count(host.otherWrites.begin(), host.otherWrites.end(), path), 0) << sheet;
  }
  EXPECT_EQ(host.Find("/c/results"), nullptr);
}

TEST(ContestRunner, AResumedContestEndsWithTheFilesOfOneNeverInterrupted) {
  // The uninterrupted grading gives the files that each resumed one below must match byte for
  // byte, graded.log included.
  FakeContestHost whole;
  PutContest(whole);
  ASSERT_EQ(Grade(whole, {"-j", "1", "ruv-grader", "/c", "r"}), kEveryRunGraded) << whole.error;

  // Interrupted at each run in turn: once in the middle of a contestant,
  // once between two (after the check's ten runs).
  for (int at : {kCheckRuns + 5, kCheckRuns + 11, kCheckRuns + 14, kCheckRuns + 30}) {
    FakeContestHost host;
    PutContest(host);
    // With one job, run 15 is Ana's fifth, 21 is bob's first, 24 is bob's fourth and 40 is the
    // last run of all, Cris's tenth. Missing outputs are run as well, which is why Cris has ten
    // runs to interrupt.
    host.interruptAtRun = at;
    EXPECT_EQ(Grade(host, {"-j", "1", "ruv-grader", "/c", "r"}), kInterrupted) << at;
    for (const char* sheet : kSheets) {
      // The sheets exist even after an early interrupt, and each one says that it is incomplete,
      // so it can't be taken for a final result.
      EXPECT_NE(host.Find(std::string("/home/r/") + sheet)
                    ->bytes.find("INTERRUPTED: grading was stopped"),
                std::string::npos)
          << sheet << " after an interrupt at run " << at;
    }
    host.interrupted = false;
    host.interruptAtRun = 0;
    // The refusal comes first on purpose: it must leave the interrupted results as they are, or
    // the resume after it would not reach the expected files.
    EXPECT_EQ(Grade(host, {"ruv-grader", "/c", "r"}), kCannotGrade) << "without --resume";
    // The resume leaves out -j 1, so the comparison also shows that the number of jobs has no
    // influence on the files.
    EXPECT_EQ(Grade(host, {"--resume", "ruv-grader", "/c", "r"}), kEveryRunGraded) << host.error;
    EXPECT_EQ(FilesUnder(host, "/home/r"), FilesUnder(whole, "/home/r"))
        << "resumed after an interrupt at run " << at;
  }
}

// A finished grading can be resumed too. Contestants whose outputs are unchanged keep their
// results, and the others are graded again.
TEST(ContestRunner, AResumeGradesAgainAContestantWhoseOutputsChangedAndRefusesAnotherTimeLimit) {
  FakeContestHost host;
  PutContest(host);
  ASSERT_EQ(Grade(host, {"ruv-grader", "/c", "r"}), kEveryRunGraded) << host.error;
  // Bob's test 1 goes from the wrong 9 to the right 1, which changes his points and not just his
  // file.
  host.PutFile("/c/contestants/bob/1.out", "1\r\n");
  // Cleared so that the messages searched below are those of the resume and not of the first
  // grading.
  host.output.clear();
  ASSERT_EQ(Grade(host, {"--resume", "ruv-grader", "/c", "r"}), kEveryRunGraded) << host.error;
  EXPECT_NE(host.output.find("bob: its outputs changed since it was graded; graded again\n"),
            std::string::npos)
      << host.output;
  EXPECT_EQ(host.output.find("Ana: its outputs"), std::string::npos) << host.output;
  // A contest that had the corrected answer from the start is the yardstick: regrading one
  // contestant must leave no trace of his earlier result in the files.
  FakeContestHost fresh;
  PutContest(fresh);
  fresh.PutFile("/c/contestants/bob/1.out", "1\r\n");
  ASSERT_EQ(Grade(fresh, {"ruv-grader", "/c", "r"}), kEveryRunGraded) << fresh.error;
  EXPECT_EQ(FilesUnder(host, "/home/r"), FilesUnder(fresh, "/home/r"));

  const auto before = FilesUnder(host, "/home/r");
  // The first grading named no time limit and so ran with the default of 60 seconds. Going on with
  // 5 would mix runs judged under different limits in one set of results, so the resume is refused
  // and the files stay as they were.
  EXPECT_EQ(Grade(host, {"--resume", "--time-limit", "5", "ruv-grader", "/c", "r"}), kCannotGrade);
  EXPECT_NE(host.error.find("was graded with --time-limit 60, not 5"), std::string::npos)
      << host.error;
  EXPECT_EQ(FilesUnder(host, "/home/r"), before);
}

// Results belong to one contest with fixed references and a fixed list of contestants. Changing an
// answer of a known contestant is allowed on a resume, but the changes listed here are not.
TEST(ContestRunner, AResumeIntoTheResultsOfAnotherOrAChangedContestIsRefused) {
  const struct {
    const char* what;
    void (*change)(FakeContestHost&);
  } cases[] = {
      {"a reference mended", [](FakeContestHost& h) { h.PutFile("/c/reference/3.OUT", "4\r\n"); }},
      {"a contestant added",
       [](FakeContestHost& h) { h.PutFile("/c/contestants/Dan/0.out", "0"); }},
      {"another contest",
       [](FakeContestHost& h) {
         PutContest(h);
         // The whole of /c goes, and /d takes its place with other references and one contestant,
         // so the results in r have nothing to do with the contest that is named on the resume.
         h.RemoveAll("/c");
         for (int t = 0; t < 10; ++t) {
           h.PutFile("/d/reference/" + std::to_string(t) + ".OUT", "1\r\n");
           h.PutFile("/d/contestants/Ana/" + std::to_string(t) + ".out", "1\r\n");
         }
       }},
  };
  for (const auto& c : cases) {
    FakeContestHost host;
    PutContest(host);
    ASSERT_EQ(GradeInterrupted(host), kInterrupted) << c.what;
    c.change(host);
    const auto before = FilesUnder(host, "/home/r");
    // The third case removed /c, so the contest to resume with is whichever of the two the host
    // still has.
    const std::string contest = host.Find("/c") ? "/c" : "/d";
    EXPECT_EQ(Grade(host, {"--resume", "ruv-grader", contest, "r"}), kCannotGrade) << c.what;
    EXPECT_NE(host.error.find("cannot be graded on"), std::string::npos) << host.error;
    // A refused resume must not touch the earlier results, which could still be resumed once the
    // contest is put back.
    EXPECT_EQ(FilesUnder(host, "/home/r"), before) << c.what;
  }
}

// A run gives points when the grader exits with status 0, adds exactly one line to the score file,
// and that line is a number agreeing with the printed verdict. Each case breaks one of these
// conditions and expects the run to be reported as not graded, not as 0 points.
TEST(ContestRunner, ARunCountsOnlyWhenTheGraderEndsWellWithOneLineMore) {
  const struct {
    const char* what;
    RunOutcome outcome;
    // Two lines are as bad as none, since it can't be told which of them is this run's score; both
    // cases are reported as no score line.
    const char* lines;  // what the run appends to the score file
    const char* problem;
    // Left empty, the problem line ends in "no report". The two cases that fill it in have a
    // well-formed score line and fail because the verdict contradicts the test's worth of 15
    // points or the contestant's name.
    const char* printed = "";  // what it prints
  } cases[] = {
      {"two lines",
       {RunOutcome::End::Exited, 0, ""},
       "5\r\n5\r\n",
       "A test 0: status 0, no score line: no report"},
      {"no line",
       {RunOutcome::End::Exited, 0, ""},
       "",
       "A test 0: status 0, no score line: no report"},
      {"status 3",
       {RunOutcome::End::Exited, 3, ""},
       "5\r\n",
       "A test 0: status 3, score line 5 not counted: no report"},
      {"a signal",
       {RunOutcome::End::Signalled, 9, ""},
       "",
       "A test 0: ended by signal 9, no score line: no report"},
      {"the time limit",
       {RunOutcome::End::TimedOut, 0, ""},
       "",
       "A test 0: stopped after 60 s, no score line: no report"},
      {"no number",
       {RunOutcome::End::Exited, 0, ""},
       "x5\r\n",
       "A test 0: status 0, score line x5 is no number: no report"},
      {"a verdict worth more than its test",
       {RunOutcome::End::Exited, 0, ""},
       "50\r\n",
       "A test 0: status 0, score line 50 not counted: the verdict gives 50 points, and test 0 "
       "is worth 15",
       "CONCURENT: A\r\nTESTUL 0 CORECT - 50 puncte\r\n"},
      {"another contestant's verdict",
       {RunOutcome::End::Exited, 0, ""},
       "15\r\n",
       "A test 0: status 0, score line 15 not counted: the verdict names the contestant \"B\", "
       "not \"A\"",
       "CONCURENT: B\r\nTESTUL 0 CORECT - 15 puncte\r\n"},
      {"no start",
       {RunOutcome::End::NotStarted, 0, "Permission denied"},
       "",
       "A test 0: not started: Permission denied"},
  };
  for (const auto& c : cases) {
    FakeContestHost host;
    PutContest(host);
    // One contestant with one output is left, so the single problem line expected below can come
    // from test 0 alone.
    host.RemoveAll("/c/contestants");
    host.PutFile("/c/contestants/A/0.out", "0\r\n");
    const RunOutcome outcome = c.outcome;
    const std::string lines = c.lines;
    const std::string printed = c.printed;
    host.grader = [&](FakeContestHost& h, const RunRequest& r) {
      // The check's runs and the other nine tests go to the normal fake grader. If the check met
      // the broken outcome too, the contest would be refused with status 2 before A was graded.
      if (r.arguments[0] != "0" || r.arguments[1] != "A") return FakeContestHost::RealGrader(h, r);
      // The line is appended, as the grader does with its score file, so that the runner has to
      // tell what this run added.
      h.nodes[r.workingDirectory + "/PUNCTAJ.TXT"].bytes += lines;
      h.nodes[r.outputPath].bytes = printed;
      return outcome;
    };
    EXPECT_EQ(Grade(host, {"ruv-grader", "/c", "r"}), kSomeRunNotGraded) << c.what;
    EXPECT_EQ(host.Find("/home/r/problems.txt")->bytes, std::string(c.problem) + "\n") << c.what;
    // A run not graded leaves its cell empty, and the total with it: "A,,0,...,0," has nothing for
    // test 0, nine zeros for the absent outputs, and no sum. A 0 there would read as a graded
    // wrong answer.
    EXPECT_EQ(host.Find("/home/r/scores.csv")->bytes.substr(88), "A,,0,0,0,0,0,0,0,0,0,\r\n")
        << c.what;
  }
}

// Covers an option with a separate value (--title), one with a joined value (--language=ro) and
// one with no value (--public).
TEST(ContestRunner, ThePageIsTitledAndWordedAsAskedAndThePublicOneWrittenBesideIt) {
  FakeContestHost host;
  PutContest(host);
  ASSERT_EQ(
      Grade(host, {"--title", "Runda <1>", "--language=ro", "--public", "ruv-grader", "/c", "r"}),
      kEveryRunGraded)
      << host.error;
  const std::string full = host.Find("/home/r/standings.html")->bytes;
  const std::string published = host.Find("/home/r/standings-public.html")->bytes;
  // Both pages take the title and language, and the title's angle brackets must come out escaped,
  // or the browser would read them as a tag.
  for (const std::string& page : {full, published}) {
    EXPECT_NE(page.find("<html lang=\"ro\">"), std::string::npos);
    EXPECT_NE(page.find("<h1>Clasament: <bdi>Runda &lt;1&gt;</bdi></h1>"), std::string::npos);
  }
  EXPECT_NE(
      full.find(
          "<li><bdi>bob</bdi> testul 7: evaluat ABSENT: fișierul de ieșire e o legătură</li>"),
      std::string::npos);
  // The per-contestant problem notes stand on the full page and are kept off the public one.
  EXPECT_EQ(published.find("bob testul 7"), std::string::npos);

  // Without the options: the contest's name, English, and no public page.
  FakeContestHost plain;
  PutContest(plain);
  // An empty title counts as no title, so the heading falls back to the contest's name, c.
  ASSERT_EQ(Grade(plain, {"--title=", "ruv-grader", "/c", "r"}), kEveryRunGraded) << plain.error;
  EXPECT_NE(plain.Find("/home/r/standings.html")->bytes.find("<h1>Standings: <bdi>c</bdi></h1>"),
            std::string::npos);
  EXPECT_EQ(plain.Find("/home/r/standings-public.html"), nullptr);
}

TEST(ContestRunner, AResumedGradingKeepsThePublicPageUpToDate) {
  FakeContestHost whole;
  PutContest(whole);
  ASSERT_EQ(Grade(whole, {"--public", "ruv-grader", "/c", "r"}), kEveryRunGraded) << whole.error;

  FakeContestHost host;
  PutContest(host);
  // Run 14 is the fourth of Ana's, after the ten of the check. The public page must already exist
  // then and be marked as provisional.
  host.interruptAtRun = 14;
  ASSERT_EQ(Grade(host, {"-j", "1", "--public", "ruv-grader", "/c", "r"}), kInterrupted);
  EXPECT_NE(host.Find("/home/r/standings-public.html")->bytes.find("Provisional results"),
            std::string::npos);
  host.interrupted = false;
  host.interruptAtRun = 0;
  // --public left out on resuming: the public page is written all the same.
  EXPECT_EQ(Grade(host, {"--resume", "ruv-grader", "/c", "r"}), kEveryRunGraded) << host.error;
  // The choice of --public has to be remembered with the results. If the resume dropped it, the
  // public page would stay provisional for good and differ from the uninterrupted one.
  EXPECT_EQ(FilesUnder(host, "/home/r"), FilesUnder(whole, "/home/r"));
}

// A report that could not be written on standard output turns a grading
// that ended (0 or 1) into 3, and is said on standard error; a status that
// says more stays.
TEST(ContestRunner, AReportNotWrittenEndsTheRunnerWithItsOwnStatus) {
  const struct {
    int status, ended;
  } cases[] = {{kEveryRunGraded, kReportNotWritten},
               {kSomeRunNotGraded, kReportNotWritten},
               {kCannotGrade, kCannotGrade},
               {kInterrupted, kInterrupted}};
  for (const auto& c : cases) {
    FakeContestHost host;
    // An empty reason means the report was written: the status passes through and nothing is said.
    // This is checked before the failing call, because both use the same host's error text.
    EXPECT_EQ(WithReportFault(host, c.status, ""), c.status);
    EXPECT_EQ(host.error, "");
    EXPECT_EQ(WithReportFault(host, c.status, "No space left on device"), c.ended) << c.status;
    EXPECT_EQ(host.error,
              "ruv-grade-contest: write error on standard output: No space left on device\n");
  }
}

// Covers bad operands, bad results directories and bad options. They share status 2, a message
// that names the offending value, and a host left with as many nodes as before.
TEST(ContestRunner, BadInputIsRefusedWithNothingWritten) {
  const struct {
    // The full command line of a case. Some put the option last, where its value is missing, and
    // others join the value to it, as in -jx or --jobs=. The -1 after --time-limit is taken as its
    // value and refused as a number, not as an unknown option.
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"ruv-grader", "/nowhere", "r"}, "no such contest '/nowhere'"},
      {{"ruv-grader", "/bin/ruv-grader", "r"}, "the contest '/bin/ruv-grader' is no directory"},
      {{"no-grader", "/c", "r"}, "cannot run the grader 'no-grader'"},
      {{"ruv-grader", "/c", "/home"}, "exists already"},
      {{"ruv-grader", "/c", "/nowhere/r"}, "its parent directory does not exist"},
      {{"--resume", "ruv-grader", "/c", "/home"}, "holds no results of this program to resume"},
      {{"--resume", "ruv-grader", "/c", "/home/none"},
       "results directory \"/home/none\": does not exist, so there is nothing to resume"},
      {{"ruv-grader", "/c", "/c/contestants/Zres"},
       "results directory \"/c/contestants/Zres\": inside the contest \"/c\""},
      {{"ruv-grader", "/c", "/c"}, "results directory \"/c\": inside the contest \"/c\""},
      {{"-j", "1025", "ruv-grader", "/c", "r"}, "not '1025'"},
      {{"--time-limit", "86401", "ruv-grader", "/c", "r"}, "not '86401'"},
      {{"-x", "ruv-grader", "/c", "r"}, "unknown option '-x'"},
      {{"-j", "0", "ruv-grader", "/c", "r"}, "not '0'"},
      {{"-jx", "ruv-grader", "/c", "r"}, "not 'x'"},
      {{"--jobs=", "ruv-grader", "/c", "r"}, "not ''"},
      {{"--time-limit", "-1", "ruv-grader", "/c", "r"}, "not '-1'"},
      {{"ruv-grader", "/c", "r", "more"}, "too many arguments"},
      {{"--language", "de", "ruv-grader", "/c", "r"}, "the language must be en or ro, not 'de'"},
      {{"--language=RO", "ruv-grader", "/c", "r"}, "not 'RO'"},
      {{"ruv-grader", "/c", "r", "--language"}, "option --language needs en or ro"},
      {{"ruv-grader", "/c", "r", "--title"}, "option --title needs a text"},
      {{"--titles", "x", "ruv-grader", "/c", "r"}, "unknown option '--titles'"},
      {{"--public=yes", "ruv-grader", "/c", "r"}, "unknown option '--public=yes'"},
  };
  for (const auto& c : cases) {
    FakeContestHost host;
    PutContest(host);
    const auto before = host.nodes.size();
    EXPECT_EQ(Grade(host, c.arguments), kCannotGrade) << c.says;
    EXPECT_NE(host.error.find(c.says), std::string::npos) << host.error;
    EXPECT_EQ(host.nodes.size(), before) << c.says;
    // At most the check's runs, outside the contest and the results.
    EXPECT_TRUE(host.runs == 0 || host.runs == kCheckRuns) << c.says;
    EXPECT_EQ(host.output, "") << c.says;
  }
}

// 0 and 9 are the ends of the digit range, where a comparison that is off by one would drop a
// character from a name or reject a valid number.
TEST(ContestRunner, TheDigitsZeroAndNineServeInNamesAndOptionValues) {
  FakeContestHost host;
  for (int t = 0; t < 10; ++t) {
    const std::string n = std::to_string(t);
    host.PutFile("/c/reference/" + n + ".OUT", n + "\r\n");
    host.PutFile("/c/contestants/Ion9/" + n + ".out", n + "\r\n");
    host.PutFile("/c/contestants/0ana/" + n + ".out", n + "\r\n");
  }
  std::vector<int> limits;
  host.grader = [&](FakeContestHost& h, const RunRequest& r) {
    // Records the limit the runner passes with each run, since the files alone would not show that
    // the option took effect.
    limits.push_back(r.timeLimitSeconds);
    return FakeContestHost::RealGrader(h, r);
  };
  ASSERT_EQ(Grade(host, {"-j", "10", "--time-limit", "30", "ruv-grader", "/c", "r"}),
            kEveryRunGraded)
      << host.error;
  // The contestants come in name order, a digit before a letter, although Ion9 was put first.
  EXPECT_EQ(host.Find("/home/r/scores.csv")->bytes.substr(88),
            "0ana,15,5,5,5,5,10,10,15,15,15,100\r\nIon9,15,5,5,5,5,10,10,15,15,15,100\r\n");
  // Thirty entries of the value 30: ten check runs and two contestants with ten each. The check's
  // runs therefore have the same time limit as the others.
  EXPECT_EQ(limits, std::vector<int>(kCheckRuns + 20, 30));
  // The joined forms -j90 and --time-limit=90 are read like the separate ones. The results go to
  // r2 because r now exists and would be refused.
  EXPECT_EQ(Grade(host, {"-j90", "--time-limit=90", "ruv-grader", "/c", "r2"}), kEveryRunGraded)
      << host.error;
}

// The check before the first run, each reference graded against itself.
TEST(ContestRunner, TheCheckGradesEachReferenceAgainstItselfAsideAndWritesNothing) {
  FakeContestHost host;
  PutContest(host);
  std::vector<std::string> checked;
  host.grader = [&](FakeContestHost& h, const RunRequest& r) {
    // The check passes "reference" where a contestant's name would stand, which is how the fake
    // tells its runs from the others.
    if (r.arguments[1] == "reference") {
      checked.push_back(r.workingDirectory);
      // The reference as the answer, beside it.
      EXPECT_EQ(h.Find(r.workingDirectory + "/ruv.out")->bytes, r.arguments[0] + "\r\n");
      // Making the results directory after the check is what lets a refused contest leave nothing
      // behind.
      EXPECT_EQ(h.Find("/home/r"), nullptr) << "the results are made after the check";
    }
    return FakeContestHost::RealGrader(h, r);
  };
  EXPECT_EQ(Grade(host, {"ruv-grader", "/c", "r"}), kEveryRunGraded) << host.error;
  // Stops the test here if runs are missing, since the loop below reads ten elements.
  ASSERT_EQ(checked.size(), 10u);
  // Each check run has its own directory under the scratch directory, named after its test, and
  // they come in the order 0 to 9.
  for (int t = 0; t < 10; ++t) EXPECT_EQ(checked[t], "/tmp/scratch-1/" + std::to_string(t));
  EXPECT_EQ(host.Find("/tmp/scratch-1"), nullptr) << "the scratch directory is removed";
}

// The faults are collected and reported together, so a contest with two bad references names both
// at once. A grader that fails everywhere is reported once as the grader's fault, not ten times as
// a reference's.
TEST(ContestRunner, TheCheckRefusesAReferenceWithNoNumberAndAGraderThatDoesNotGrade) {
  const struct {
    const char* what;
    void (*change)(FakeContestHost&);
    // The full list in the order it is printed; the message is compared whole, so an additional
    // fault fails the case too.
    std::vector<std::string> faults;
  } cases[] = {
      {"a reference that holds no number",
       [](FakeContestHost& h) {
         h.PutFile("/c/reference/5.OUT", "five\r\n");
         h.PutFile("/c/reference/8.OUT", " x");
       },
       {"reference 5.OUT: holds no whole number (graded against itself: Runtime error 106 at "
        "0000:0113.)",
        "reference 8.OUT: holds no whole number (graded against itself: Runtime error 106 at "
        "0000:0113.)"}},
      {"a grader that does not start",
       [](FakeContestHost& h) { h.graderPath = "/bin/elsewhere"; },
       {"grader \"/bin/ruv-grader\": does not start: No such file or directory"}},
      {"a grader that fails every run",
       [](FakeContestHost& h) {
         h.grader = [](FakeContestHost&, const RunRequest&) {
           return RunOutcome{RunOutcome::End::Exited, 127, ""};
         };
       },
       {"grader \"/bin/ruv-grader\": grades no reference against itself: status 127, no score "
        "line: no report"}},
      {"a grader that fails one run",
       [](FakeContestHost& h) {
         h.grader = [](FakeContestHost& fake, const RunRequest& r) {
           // Failing on test 4 alone puts the blame on that reference's run, as the other nine
           // show that the grader works.
           if (r.arguments[0] == "4") return RunOutcome{RunOutcome::End::Signalled, 9, ""};
           return FakeContestHost::RealGrader(fake, r);
         };
       },
       {"reference 4.OUT: the grader does not grade it right against itself: ended by signal 9, "
        "no score line: no report"}},
      {"a grader that grades a reference wrong",
       [](FakeContestHost& h) {
         h.grader = [](FakeContestHost& fake, const RunRequest& r) {
           // Taking the answer away before the normal grading makes the grader say that no output
           // was given. The runner knows it supplied one, so it must distrust the verdict instead
           // of accepting the 0.
           if (r.arguments[0] == "2") fake.RemoveAll(r.workingDirectory + "/ruv.out");
           return FakeContestHost::RealGrader(fake, r);
         };
       },
       {"reference 2.OUT: the grader does not grade it right against itself: status 0, score "
        "line 0 not counted: the verdict says no output was given, and the run was given one"}},
      {"a reference that cannot be read",
       [](FakeContestHost& h) { h.PutLink("/c/reference/3.OUT", "/c/nowhere"); },
       {"reference 3.OUT: not a regular file"}},
  };
  for (const auto& c : cases) {
    FakeContestHost host;
    PutContest(host);
    c.change(host);
    // Taken after the case's change, so that what the case itself added or removed is not counted
    // as the runner's doing.
    const auto before = host.nodes;
    EXPECT_EQ(Grade(host, {"ruv-grader", "/c", "r"}), kCannotGrade) << c.what;
    std::string expected = "ruv-grade-contest: the contest cannot be graded, nothing was graded:\n";
    for (const std::string& f : c.faults) expected += "  " + f + "\n";
    EXPECT_EQ(host.error, expected) << c.what;
    EXPECT_EQ(host.nodes.size(), before.size()) << c.what << ": something was written";
    EXPECT_EQ(host.Find("/home/r"), nullptr) << c.what;
  }
}

TEST(ContestRunner, AnInterruptAtTheCheckWritesNothing) {
  // The first, a middle and the last run of the check. An interrupt at the tenth must still count
  // as one at the check, though no check run is left to skip.
  for (int at : {1, 4, kCheckRuns}) {
    FakeContestHost host;
    PutContest(host);
    const auto before = host.nodes.size();
    host.interruptAtRun = at;
    // The break key reaches the check's run too.
    host.grader = [at](FakeContestHost& h, const RunRequest& r) {
      // Status 255 here comes from the interrupt and must not be reported as a grader that fails:
      // the run ends with the interrupted status and its own message.
      if (h.runs == at) return RunOutcome{RunOutcome::End::Exited, 255, ""};
      return FakeContestHost::RealGrader(h, r);
    };
    EXPECT_EQ(Grade(host, {"ruv-grader", "/c", "r"}), kInterrupted) << at;
    // No further run starts once the interrupt has come.
    EXPECT_EQ(host.runs, at);
    EXPECT_EQ(host.error,
              "ruv-grade-contest: interrupted at the check; nothing was graded or written\n")
        << at;
    EXPECT_EQ(host.nodes.size(), before) << at;
  }
}

// A host on which the link "Unread" cannot be read.
class UnreadLink final : public ForwardingContestHost {
 public:
  using ForwardingContestHost::ForwardingContestHost;
  // An empty target stands for a link that can't be read; other paths are answered by the wrapped
  // host.
  std::string LinkTarget(const std::string& path) override {
    return path.ends_with("/Unread") ? "" : inner_.LinkTarget(path);
  }
};

// The contestants are named in order, and the wording depends on the target: a directory is said
// to be one, a target that is missing is quoted as the link holds it, and an unreadable link gets
// no target. One such link is enough to refuse the whole contest.
TEST(ContestRunner, AContestantDirectoryThatIsALinkIsRefusedWithWhatItPointsTo) {
  FakeContestHost fake;
  PutContest(fake);
  fake.PutLink("/c/contestants/Cheat", "/c/reference");
  fake.PutLink("/c/contestants/Alias", "/c/contestants/Ana");
  fake.PutDirectory("/outside/Far");
  fake.PutLink("/c/contestants/Far", "/outside/Far");
  fake.PutLink("/c/contestants/Nowhere", "gone");
  fake.PutLink("/c/contestants/Unread", "/c/contestants/Ana");
  const auto before = fake.nodes.size();
  // The wrapper forwards to the fake, so the error text and the nodes are read from the fake
  // afterwards. RunContest is called directly because Grade takes a FakeContestHost.
  UnreadLink host(fake);
  EXPECT_EQ(RunContest(host, {"ruv-grader", "/c", "r"}), kCannotGrade);
  const std::string never = ", never followed (make it a directory of its own)\n";
  EXPECT_EQ(fake.error,
            "ruv-grade-contest: the contest cannot be graded, nothing was graded:\n"
            "  contestant \"Alias\": a symbolic link to the directory \"/c/contestants/Ana\"" +
                never +
                "  contestant \"Cheat\": a symbolic link to the directory \"/c/reference\"" +
                never + "  contestant \"Far\": a symbolic link to the directory \"/outside/Far\"" +
                never + "  contestant \"Nowhere\": a symbolic link to \"gone\"" + never +
                "  contestant \"Unread\": a symbolic link" + never);
  EXPECT_EQ(fake.nodes.size(), before);
}

// As when the contest is given as ".": its default results land inside it.
TEST(ContestRunner, TheDefaultResultsInsideTheContestAreRefused) {
  FakeContestHost host;
  PutContest(host);
  // The default name is joined to the current directory, so the results would become /c/c-results,
  // within the contest being graded.
  host.currentDirectory = "/c";
  const auto before = host.nodes.size();
  EXPECT_EQ(Grade(host, {"ruv-grader", "/c"}), kCannotGrade);
  EXPECT_NE(host.error.find("results directory \"/c/c-results\": inside the contest \"/c\", "
                            "which the next grading would read as part of the contest; name one "
                            "outside it as RESULTS"),
            std::string::npos)
      << host.error;
  EXPECT_EQ(host.nodes.size(), before);
}

// Inside the contest is what the directories are, not how their paths are
// spelled: through a link of the contest's (contestants/ leading to
// /people), or a link on the way to the results (/alias leading to /c).
// (The fake follows a link only at the end of a path.)
TEST(ContestRunner, ResultsInsideTheContestAreRefusedWhateverThePathSays) {
  const struct {
    std::vector<std::string> arguments;
    std::string says;
  } cases[] = {
      {{"ruv-grader", "/l", "/people/res"},
       "results directory \"/people/res\": inside the contest \"/l\" (where its link "
       "\"contestants\" leads), which the next grading would read as part of the contest; name "
       "one outside it\n"},
      {{"ruv-grader", "/c", "/alias/Zres"},
       "results directory \"/alias/Zres\": inside the contest \"/c\", which"},
      {{"--resume", "ruv-grader", "/c", "/alias"},
       "results directory \"/alias\": inside the contest \"/c\", which"},
  };
  for (const auto& c : cases) {
    FakeContestHost host;
    PutContest(host);
    // Walks a copy, because the body adds nodes to the host's own map and the loop would otherwise
    // meet them too.
    for (const auto& [path, node] : std::map<std::string, FakeNode>(host.nodes)) {
      // 15 is the length of "/c/contestants/", so /c/contestants/Ana/0.out is copied to
      // /people/Ana/0.out. Likewise 13 is that of "/c/reference/", and dropping the two characters
      // of "/c" gives /l/reference/0.OUT.
      if (path.compare(0, 15, "/c/contestants/") == 0)
        host.nodes["/people/" + path.substr(15)] = node;
      if (path.compare(0, 13, "/c/reference/") == 0) host.nodes["/l" + path.substr(2)] = node;
    }
    host.PutDirectory("/l/reference");
    host.PutDirectory("/people");
    host.PutLink("/l/contestants", "/people");
    host.PutLink("/alias", "/c");
    const auto before = host.nodes.size();
    EXPECT_EQ(Grade(host, c.arguments), kCannotGrade) << c.says;
    EXPECT_NE(host.error.find(c.says), std::string::npos) << host.error;
    EXPECT_EQ(host.nodes.size(), before) << c.says;
  }
  // When a directory cannot be opened to tell, the grading is refused with
  // the system's reason.
  FakeContestHost host;
  PutContest(host);
  FakeContestHost probe;
  PutContest(probe);
  // A trial on an equal host records the order of the host's calls. The arguments must be those of
  // the graded host below, or the position found would point at a different call.
  Grade(probe, {"ruv-grader", "/c", "/home/r"});
  const auto wayUp = std::find_if(probe.calls.begin(), probe.calls.end(), [](const auto& call) {
    return call.op == FakeContestHost::Op::WayUp;
  });
  ASSERT_NE(wayUp, probe.calls.end());
  // The fault is set by the call's number counted from 1, hence the + 1 on the index. The
  // directory that can't be opened is /home, since /home/r does not exist yet and the way up
  // starts at its parent.
  host.fault = {static_cast<int>(wayUp - probe.calls.begin()) + 1, false, "Permission denied"};
  EXPECT_EQ(Grade(host, {"ruv-grader", "/c", "/home/r"}), kCannotGrade);
  EXPECT_NE(host.error.find("results directory \"/home/r\": cannot be checked against the "
                            "contest: \"/home\": Permission denied"),
            std::string::npos)
      << host.error;
}

// A results directory the system cannot look up is neither there nor
// missing: the system's reason is said.
TEST(ContestRunner, AResultsDirectoryThatCannotBeLookedUpIsRefusedWithTheReason) {
  // Without --resume a failed lookup must not pass for "free to create", and with it not for
  // "nothing to resume"; both give the same message.
  for (const bool resume : {false, true}) {
    FakeContestHost host;
    PutContest(host);
    host.lookupFailures["/home/r"] = "Permission denied";
    const auto before = host.nodes.size();
    std::vector<std::string> arguments = {"ruv-grader", "/c", "r"};
    if (resume) arguments.insert(arguments.begin(), "--resume");
    EXPECT_EQ(Grade(host, arguments), kCannotGrade);
    EXPECT_EQ(host.error,
              "ruv-grade-contest: the contest cannot be graded, nothing was graded:\n"
              "  results directory \"/home/r\": cannot be looked up: Permission denied\n");
    EXPECT_EQ(host.nodes.size(), before);
  }
}

// Every run of a contest is given the references as the check read them.
TEST(ContestRunner, AReferenceChangedDuringTheGradingIsNeverSeen) {
  FakeContestHost host;
  PutContest(host);
  host.grader = [](FakeContestHost& h, const RunRequest& r) {
    // With one job this is the first run after the check. From here reference 3 says 4 and
    // reference 7 is gone, so reading them again would cost Ana and bob their points for test 3
    // and disturb test 7.
    if (r.arguments[1] == "Ana" && r.arguments[0] == "0") {
      h.PutFile("/c/reference/3.OUT", "4\r\n");
      h.RemoveAll("/c/reference/7.OUT");
    }
    return FakeContestHost::RealGrader(h, r);
  };
  EXPECT_EQ(Grade(host, {"-j", "1", "ruv-grader", "/c", "r"}), kEveryRunGraded) << host.error;
  // The same scores as for the untouched contest.
  EXPECT_EQ(host.Find("/home/r/scores.csv")->bytes.substr(88),
            "Ana,15,5,5,5,5,10,10,15,15,15,100\r\n"
            "bob,15,0,5,5,5,10,0,0,0,0,40\r\n"
            "Cris,0,0,0,0,0,0,0,0,0,0,0\r\n");
}

// Points from two graders must not be mixed in one set of results, so graded.log records which
// grader was used. A grader with the same path but other contents counts as another one.
TEST(ContestRunner, AResumeWithAnotherGraderIsRefusedAndChangesNothing) {
  const struct {
    const char* what;
    void (*change)(FakeContestHost&);
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {"another grader",
       [](FakeContestHost& h) {
         h.PutFile("/bin/wrapper", "#!/bin/sh\n");
         h.graderPath = "/bin/wrapper";
       },
       {"--resume", "wrapper", "/c", "r"},
       "results directory \"/home/r\": was graded with another grader, \"/bin/ruv-grader\", or "
       "with one changed since, so it cannot be graded on with \"/bin/wrapper\"; resume with "
       "that grader, or grade anew into another directory"},
      {"the grader changed since",
       [](FakeContestHost& h) { h.PutFile("/bin/ruv-grader", "another build"); },
       {"--resume", "ruv-grader", "/c", "r"},
       "was graded with another grader, \"/bin/ruv-grader\", or with one changed since"},
      {"graded.log a directory",
       [](FakeContestHost& h) {
         h.RemoveAll("/home/r/graded.log");
         h.PutDirectory("/home/r/graded.log");
       },
       {"--resume", "ruv-grader", "/c", "r"},
       "results directory \"/home/r\": its graded.log cannot be read: it is not a regular file"},
      {"the log of an older runner",
       [](FakeContestHost& h) {
         std::string& log = h.nodes["/home/r/graded.log"].bytes;
         // Replaces the heading line with a shorter one that lacks the grader and the starting
         // time, and keeps the entries after it, so the refusal rests on the heading.
         log = "contest\t0123456789abcdef" + log.substr(log.find('\n'));
       },
       {"--resume", "ruv-grader", "/c", "r"},
       "results directory \"/home/r\": was graded by an older ruv-grade-contest, whose "
       "graded.log names neither the grader nor when the grading began, so it cannot be graded "
       "on; grade anew into another directory"},
  };
  for (const auto& c : cases) {
    FakeContestHost host;
    PutContest(host);
    ASSERT_EQ(GradeInterrupted(host), kInterrupted) << c.what;
    c.change(host);
    const auto before = FilesUnder(host, "/home/r");
    // Drops the message of the interrupted grading, leaving just that of the resume to be
    // searched.
    host.error.clear();
    EXPECT_EQ(Grade(host, c.arguments), kCannotGrade) << c.what;
    EXPECT_NE(host.error.find(c.says), std::string::npos) << host.error;
    EXPECT_EQ(FilesUnder(host, "/home/r"), before) << c.what;
  }
}

// graded.log's heading holds when the grading began: SOURCE_DATE_EPOCH's
// moment when set, kept on a resume.
TEST(ContestRunner, TheLogKeepsWhenTheGradingBegan) {
  const struct {
    const char* epoch;  // nullptr: not set
    const char* began;
    // Used when the epoch is not set. The moment is cut to the minute, not rounded: -1 is 23:59:59
    // on the last day of 1969 and gives 23:59, which needs rounding down below zero. The other
    // cases sit at ends of days and years, on the leap days of 2000 and 2024, and at the end of
    // February 2100, which has none.
    long long clock = 1781429400;  // the time of day
  } cases[] = {
      {nullptr, "2026-06-14 09:30 UTC"},
      {nullptr, "1969-12-31 23:59 UTC", -1},  // a clock set before 1970
      {"0", "1970-01-01 00:00 UTC"},
      {"951825599", "2000-02-29 11:59 UTC"},
      {"1709164800", "2024-02-29 00:00 UTC"},
      {"4107542399", "2100-02-28 23:59 UTC"},
      {"1767225599", "2025-12-31 23:59 UTC"},
      {"1767225600", "2026-01-01 00:00 UTC"},
      {"253402300799", "9999-12-31 23:59 UTC"},
  };
  for (const auto& c : cases) {
    FakeContestHost host;
    PutContest(host);
    host.wallClock = c.clock;
    if (c.epoch != nullptr) host.environment["SOURCE_DATE_EPOCH"] = c.epoch;
    ASSERT_EQ(GradeInterrupted(host), kInterrupted) << c.began;
    // Resumed on another day.
    host.environment.erase("SOURCE_DATE_EPOCH");
    // Three days later and without the variable, a resume that took the time afresh would write
    // another date.
    host.wallClock += 86400 * 3;
    EXPECT_EQ(Grade(host, {"--resume", "ruv-grader", "/c", "r"}), kEveryRunGraded) << host.error;
    const std::string log = host.Find("/home/r/graded.log")->bytes;
    // Cuts out the heading line and compares it from its began field to its end, so the time limit
    // has to follow directly.
    EXPECT_EQ(log.substr(0, log.find('\n')).substr(log.find("\tbegan\t")),
              std::string("\tbegan\t") + c.began + "\ttime-limit\t60");
  }
  // A value that is set but not usable is refused instead of falling back to the clock.
  // 253402300800 is one second past the last moment accepted above, the end of the year 9999.
  for (const char* bad : {"", "-1", "1e9", "253402300800", " 5"}) {
    FakeContestHost host;
    PutContest(host);
    host.environment["SOURCE_DATE_EPOCH"] = bad;
    EXPECT_EQ(Grade(host, {"ruv-grader", "/c", "r"}), kCannotGrade) << bad;
    EXPECT_NE(host.error.find("SOURCE_DATE_EPOCH \"" + std::string(bad) + "\": not a whole number"),
              std::string::npos)
        << host.error;
    EXPECT_EQ(host.Find("/home/r"), nullptr);
  }
}

}  // namespace
}  // namespace ruv::contest
