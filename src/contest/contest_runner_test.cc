/*
 * Runs whole gradings through RunContest on a fake host and compares exit statuses, error text and
 * the exact bytes of the files left behind. PutContest lays out one contest under /c, Grade starts
 * the program on it, and the tests then read the host's nodes and its records of writes and runs.
 * The fake is also the control: a test sets the run at which an interrupt arrives, or puts its own
 * grader in place. A host that is graded on again keeps its state, so the interrupt settings are
 * cleared between the two calls.
 */
#include "contest/contest_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "support/fake_contest_host.h"

namespace ruv::contest {
namespace {

using testing::FakeContestHost;
using testing::FakeNode;

const char* const kSheets[] = {"scores.csv", "verdicts.csv", "totals.txt", "problems.txt",
                               "standings.html"};

// A contest of three contestants on the fake: Ana right on every test, bob
// with a wrong answer, a link and a missing output, Cris with nothing.
void PutContest(FakeContestHost& host) {
  for (int t = 0; t < 10; ++t) {
    const std::string n = std::to_string(t);
    host.PutFile("/c/reference/" + n + ".OUT", n + "\r\n");
    host.PutFile("/c/contestants/Ana/" + n + ".out", n + "\r\n");
    if (t < 7) host.PutFile("/c/contestants/bob/" + n + ".out", (t == 1 ? "9" : n) + "\r\n");
  }
  // The link leads to the reference for test 7 itself, so following it would earn bob the 15
  // points. Expecting 0 there proves that links are refused rather than read.
  host.PutLink("/c/contestants/bob/7.out", "/c/reference/7.OUT");
  // An empty directory still makes a contestant: Cris must get a row of zeros, not be left out.
  host.PutDirectory("/c/contestants/Cris");
}

int Grade(FakeContestHost& host, std::vector<std::string> arguments) {
  return RunContest(host, arguments);
}

// Every file under a directory, by its path there.
std::map<std::string, std::string> FilesUnder(const FakeContestHost& host, const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& [path, node] : host.nodes) {
    // The slash is part of the comparison, so that for /home/r a sibling such as /home/r2 does not
    // match. The keys keep that slash ("/scores.csv") but lose the directory, which lets two
    // hosts' results be compared as maps.
    if (path.compare(0, dir.size() + 1, dir + "/") == 0)
      files[path.substr(dir.size())] = node.bytes;
  }
  return files;
}

TEST(ContestRunner, GradesEveryContestantAndWritesEachSheetWhole) {
  FakeContestHost host;
  PutContest(host);
  EXPECT_EQ(Grade(host, {"ruv-grader", "/c"}), kEveryRunGraded) << host.error;
  const std::string results = "/home/c-results";  // beside the contest's name
  // The rows come as Ana, bob, Cris. Plain byte order would put Cris before bob, so the expected
  // text also holds the runner to an order that is not thrown off by capitals.
  EXPECT_EQ(
      host.Find(results + "/verdicts.csv")->bytes,
      "contestant,test 0,test 1,test 2,test 3,test 4,test 5,test 6,test 7,test 8,test 9\r\n"
      "Ana,correct,correct,correct,correct,correct,correct,correct,correct,correct,correct\r\n"
      "bob,correct,incorrect,correct,correct,correct,correct,correct,"
      "absent: link or no regular file,absent,absent\r\n"
      "Cris,absent,absent,absent,absent,absent,absent,absent,absent,absent,absent\r\n");
  // The heading takes 88 bytes: 10 for "contestant", ten times 7 for ",test N", 6 for ",total" and
  // 2 for the line end. What is left are the rows; bob's is 15+0+5+5+5+10+10 = 50.
  EXPECT_EQ(host.Find(results + "/scores.csv")->bytes.substr(88),
            "Ana,15,5,5,5,5,10,10,15,15,15,100\r\n"
            "bob,15,0,5,5,5,10,10,0,0,0,50\r\n"
            "Cris,0,0,0,0,0,0,0,0,0,0,0\r\n");
  // A missing output is no problem by itself: bob's tests 8 and 9 get no line here. Cris, with no
  // output at all, gets one line instead of ten.
  EXPECT_EQ(host.Find(results + "/problems.txt")->bytes,
            "bob test 7: graded absent: the output is a link\n"
            "Cris: no outputs (0.out to 9.out), every test graded absent\n");
  for (const char* sheet : kSheets) {
    const std::string path = results + "/" + sheet;
    // Exactly one whole write and no other kind: a sheet written piece by piece, or written again
    // during the grading, fails here even if its final bytes are right.
    EXPECT_EQ(std::count(host.wholeWrites.begin(), host.wholeWrites.end(), path), 1) << sheet;
    EXPECT_EQ(std::count(host.otherWrites.begin(), host.otherWrites.end(), path), 0) << sheet;
  }
  // With no results directory named, the results go to c-results under /home, the place where a
  // relative "r" lands in the other tests, and not into the contest.
  EXPECT_EQ(host.Find("/c/results"), nullptr);
}

TEST(ContestRunner, AResumedContestEndsWithTheFilesOfOneNeverInterrupted) {
  FakeContestHost whole;
  PutContest(whole);
  // The uninterrupted grading that each resumed one below is measured against.
  ASSERT_EQ(Grade(whole, {"-j", "1", "ruv-grader", "/c", "r"}), kEveryRunGraded) << whole.error;

  // Interrupted at each run in turn: once in the middle of a contestant,
  // once between two.
  for (int at : {5, 11, 14, 30}) {
    FakeContestHost host;
    PutContest(host);
    // With one job the runs follow one another, so the number picks the same point every time.
    // Three contestants of ten tests make 30 runs, so 30 is the last of them.
    host.interruptAtRun = at;
    EXPECT_EQ(Grade(host, {"-j", "1", "ruv-grader", "/c", "r"}), kInterrupted) << at;
    for (const char* sheet : kSheets) {
      EXPECT_NE(host.Find(std::string("/home/r/") + sheet)->bytes.find("INCOMPLETE"),
                std::string::npos)
          << sheet << " after an interrupt at run " << at;
    }
    // Both are cleared, or the next gradings on this host would count as interrupted too.
    host.interrupted = false;
    host.interruptAtRun = 0;
    // Results that exist are not overwritten unless --resume is given. The refusal must also leave
    // them usable, as the resume on the next line starts from the same files.
    EXPECT_EQ(Grade(host, {"ruv-grader", "/c", "r"}), kCannotGrade) << "without --resume";
    // Resumed without -j 1, although the first part ran with it: the number of jobs must not show
    // in the files.
    EXPECT_EQ(Grade(host, {"--resume", "ruv-grader", "/c", "r"}), kEveryRunGraded) << host.error;
    EXPECT_EQ(FilesUnder(host, "/home/r"), FilesUnder(whole, "/home/r"))
        << "resumed after an interrupt at run " << at;
  }
}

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
    host.interruptAtRun = 11;
    ASSERT_EQ(Grade(host, {"-j", "1", "ruv-grader", "/c", "r"}), kInterrupted) << c.what;
    host.interrupted = false;
    host.interruptAtRun = 0;
    c.change(host);
    // Taken after the interrupt and the change, so the comparison at the end covers the refused
    // resume alone.
    const auto before = FilesUnder(host, "/home/r");
    // The last case removes /c and puts /d in its place; the others are resumed on the contest
    // they began with.
    const std::string contest = host.Find("/c") ? "/c" : "/d";
    EXPECT_EQ(Grade(host, {"--resume", "ruv-grader", contest, "r"}), kCannotGrade) << c.what;
    EXPECT_NE(host.error.find("cannot be graded on"), std::string::npos) << host.error;
    EXPECT_EQ(FilesUnder(host, "/home/r"), before) << c.what;
  }
}

TEST(ContestRunner, ARunCountsOnlyWhenTheGraderEndsWellWithOneLineMore) {
  // Each case spoils a single run, that of test 0. Two lines are reported like none, as "no score
  // line", since neither count tells which score is meant. The 60 s in the time limit case is not
  // in the outcome handed over: it is the limit that holds when --time-limit is not given.
  const struct {
    const char* what;
    RunOutcome outcome;
    const char* lines;  // what the run appends to the score file
    const char* problem;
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
  };
  for (const auto& c : cases) {
    FakeContestHost host;
    PutContest(host);
    host.RemoveAll("/c/contestants");
    host.PutFile("/c/contestants/A/0.out", "0\r\n");
    const RunOutcome outcome = c.outcome;
    const std::string lines = c.lines;
    // Stands in for the grader on test 0 only and passes the other tests to the fake's usual one.
    // The lines are appended, not assigned, because the runner judges a run by what it adds to the
    // score file.
    host.grader = [&](FakeContestHost& h, const RunRequest& r) {
      if (r.arguments[0] != "0") return FakeContestHost::RealGrader(h, r);
      h.nodes[r.workingDirectory + "/PUNCTAJ.TXT"].bytes += lines;
      return outcome;
    };
    EXPECT_EQ(Grade(host, {"ruv-grader", "/c", "r"}), kSomeRunNotGraded) << c.what;
    EXPECT_EQ(host.Find("/home/r/problems.txt")->bytes, std::string(c.problem) + "\n") << c.what;
    // The run not graded leaves its field empty, and the total with it. The nine absent outputs
    // still count as 0, so the two cases stay apart in the sheet.
    EXPECT_EQ(host.Find("/home/r/scores.csv")->bytes.substr(88), "A,,0,0,0,0,0,0,0,0,0,\r\n")
        << c.what;
  }
}

TEST(ContestRunner, ThePageIsTitledAndWordedAsAskedAndThePublicOneWrittenBesideIt) {
  FakeContestHost host;
  PutContest(host);
  ASSERT_EQ(
      Grade(host, {"--title", "Runda <1>", "--language=ro", "--public", "ruv-grader", "/c", "r"}),
      kEveryRunGraded)
      << host.error;
  const std::string full = host.Find("/home/r/standings.html")->bytes;
  const std::string published = host.Find("/home/r/standings-public.html")->bytes;
  // Title and language hold for both pages, and the title's angle brackets must arrive escaped.
  for (const std::string& page : {full, published}) {
    EXPECT_NE(page.find("<html lang=\"ro\">"), std::string::npos);
    EXPECT_NE(page.find("<h1>Clasament: Runda &lt;1&gt;</h1>"), std::string::npos);
  }
  EXPECT_NE(full.find("<li>bob test 7: graded absent: the output is a link</li>"),
            std::string::npos);
  // The public page leaves out the problem that the full page lists.
  EXPECT_EQ(published.find("bob test 7"), std::string::npos);

  // Without the options: the contest's name, English, and no public page.
  FakeContestHost plain;
  PutContest(plain);
  // An empty --title= counts as no title, so the heading falls back on the contest's directory
  // name.
  ASSERT_EQ(Grade(plain, {"--title=", "ruv-grader", "/c", "r"}), kEveryRunGraded) << plain.error;
  EXPECT_NE(plain.Find("/home/r/standings.html")->bytes.find("<h1>Standings: c</h1>"),
            std::string::npos);
  EXPECT_EQ(plain.Find("/home/r/standings-public.html"), nullptr);
}

TEST(ContestRunner, AResumedGradingKeepsThePublicPageUpToDate) {
  FakeContestHost whole;
  PutContest(whole);
  ASSERT_EQ(Grade(whole, {"--public", "ruv-grader", "/c", "r"}), kEveryRunGraded) << whole.error;

  FakeContestHost host;
  PutContest(host);
  host.interruptAtRun = 14;
  ASSERT_EQ(Grade(host, {"-j", "1", "--public", "ruv-grader", "/c", "r"}), kInterrupted);
  EXPECT_NE(host.Find("/home/r/standings-public.html")->bytes.find("Provisional results"),
            std::string::npos);
  host.interrupted = false;
  host.interruptAtRun = 0;
  // --public left out on resuming: the public page is written all the same.
  EXPECT_EQ(Grade(host, {"--resume", "ruv-grader", "/c", "r"}), kEveryRunGraded) << host.error;
  EXPECT_EQ(FilesUnder(host, "/home/r"), FilesUnder(whole, "/home/r"));
}

TEST(ContestRunner, BadInputIsRefusedWithNothingWritten) {
  // Among the rules the cases fix: options may follow the other arguments; a value may be joined
  // to its option (-jx, --jobs=) or come next, even when it starts with a dash (-1); option names
  // must match in full (--titles); --public takes no value; and the language is case-sensitive.
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"ruv-grader", "/nowhere", "r"}, "no such contest '/nowhere'"},
      {{"ruv-grader", "/bin/ruv-grader", "r"}, "the contest '/bin/ruv-grader' is no directory"},
      {{"no-grader", "/c", "r"}, "cannot run the grader 'no-grader'"},
      {{"ruv-grader", "/c", "/c"}, "exists already"},
      {{"ruv-grader", "/c", "/nowhere/r"}, "its parent directory does not exist"},
      {{"--resume", "ruv-grader", "/c", "/c"}, "holds no results of this program to resume"},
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
    // The count of nodes shows that the refusal created no file or directory, and the checks after
    // it that it came before any run and any output.
    EXPECT_EQ(host.nodes.size(), before) << c.says;
    EXPECT_EQ(host.runs, 0) << c.says;
    EXPECT_EQ(host.output, "") << c.says;
  }
}

}  // namespace
}  // namespace ruv::contest
