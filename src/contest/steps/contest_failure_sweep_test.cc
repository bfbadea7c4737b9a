// Every call of the host failing in turn, once and from then on, over a
// small contest: the results are never final and wrong. Either they are a
// clean run's, or the runner refused with 2 and said why; and then every
// sheet it left is a clean run's or marked interrupted, and a resume with
// the fault gone gives a clean run's files; with no results directory left
// (never one half made), a new grading with the fault gone does.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "contest/host/forwarding_contest_host.h"
#include "contest/steps/contest_runner.h"
#include "contest/steps/contest_sheets.h"
#include "support/fake_contest_host.h"

namespace ruv::contest {
namespace {

using testing::FakeContestHost;

const char kResults[] = "/home/r";
const char* const kSheets[] = {"scores.csv", "verdicts.csv", "totals.txt", "problems.txt",
                               "standings.html"};
const std::vector<std::string> kArguments = {"-j", "1", "ruv-grader", "/c", "r"};

// Ana right on every test; bob wrong on test 5, without outputs from 7 on.
void PutContest(FakeContestHost& host) {
  for (int t = 0; t < 10; ++t) {
    const std::string n = std::to_string(t);
    host.PutFile("/c/reference/" + n + ".OUT", n + "\r\n");
    host.PutFile("/c/contestants/Ana/" + n + ".out", n + "\r\n");
    if (t < 7) host.PutFile("/c/contestants/bob/" + n + ".out", (t == 5 ? "9" : n) + "\r\n");
  }
}

// Everything under the results directory, directories as "<dir>".
using Tree = std::map<std::string, std::string>;
Tree ResultsOf(const FakeContestHost& host) {
  Tree tree;
  const std::string root = kResults;
  for (const auto& [path, node] : host.nodes) {
    if (path == root || path.compare(0, root.size() + 1, root + "/") == 0) {
      tree[path] = node.kind == EntryKind::Directory ? "<dir>" : node.bytes;
    }
  }
  return tree;
}

std::string Differences(const Tree& got, const Tree& want) {
  std::string text;
  for (const auto& [path, bytes] : want) {
    const auto it = got.find(path);
    if (it == got.end()) {
      text += "  missing " + path + "\n";
    } else if (it->second != bytes) {
      text += "  other bytes in " + path + "\n";
    }
  }
  for (const auto& [path, bytes] : got) {
    if (want.count(path) == 0) text += "  more: " + path + "\n";
  }
  return text;
}

struct Clean {
  int status = 0;
  Tree tree;
  int calls = 0;
};

Clean CleanRun() {
  FakeContestHost host;
  PutContest(host);
  Clean clean;
  clean.status = RunContest(host, kArguments);
  clean.tree = ResultsOf(host);
  clean.calls = host.CallCount();
  return clean;
}

// Whether the call changes or reads what is in the results directory, and
// so has a reason of the system's to tell when it fails.
bool ResultsCall(const FakeContestHost::Call& call) {
  using Op = FakeContestHost::Op;
  return call.path.compare(0, sizeof kResults, std::string(kResults) + "/") == 0 &&
         call.op != Op::KindOf && call.op != Op::ListDirectory && call.op != Op::RemoveAll;
}

// The one rule; empty when it holds, else what broke it.
std::string Judge(FakeContestHost& host, int status, const Clean& clean,
                  const FakeContestHost::Call& failing) {
  const Tree got = ResultsOf(host);
  if (status == clean.status && got == clean.tree) return "";
  if (status != kCannotGrade) {
    return "ended " + std::to_string(status) + " with other results than a clean run:\n" +
           Differences(got, clean.tree);
  }
  if (host.error.empty()) return "ended 2 without a word";
  if (ResultsCall(failing) && host.error.find(host.fault.reason) == std::string::npos) {
    return "ended 2 without the system's reason";
  }
  for (const char* sheet : kSheets) {
    const auto it = got.find(std::string(kResults) + "/" + sheet);
    if (it != got.end() && it->second != clean.tree.at(it->first) &&
        it->second.find(kInterruptedMark) == std::string::npos) {
      return std::string(sheet) + " is neither a clean run's nor marked interrupted";
    }
  }
  host.fault = {};
  host.error.clear();
  if (got.empty()) {
    // Refused with no results directory: whatever was begun of one (under
    // the name it is made under) is taken by the next grading.
    const int anew = RunContest(host, kArguments);
    if (anew != clean.status || ResultsOf(host) != clean.tree) {
      return "graded anew with room, ended " + std::to_string(anew) + " (" + host.error +
             ") with other results than a clean run:\n" + Differences(ResultsOf(host), clean.tree);
    }
    if (host.KindOfNode(std::string(kResults) + ".part") != EntryKind::Missing) {
      return "graded anew with room, left the results directory's making name";
    }
    return "";
  }
  std::vector<std::string> resume = kArguments;
  resume.insert(resume.begin(), "--resume");
  const int again = RunContest(host, resume);
  const std::string said = host.error;
  if (again != clean.status || ResultsOf(host) != clean.tree) {
    return "resumed with room, ended " + std::to_string(again) + " (" + said +
           ") with other results than a clean run:\n" + Differences(ResultsOf(host), clean.tree);
  }
  return "";
}

// The contest interrupted at its 14th run (in bob's grading), left to be
// resumed.
void Interrupted(FakeContestHost& host) {
  host.interruptAtRun = 14;
  ASSERT_EQ(RunContest(host, kArguments), kInterrupted);
  host.interrupted = false;
  host.interruptAtRun = 0;
  host.error.clear();
  host.calls.clear();
}

std::vector<std::string> Resume() {
  std::vector<std::string> resume = kArguments;
  resume.insert(resume.begin(), "--resume");
  return resume;
}

// Each call of a fresh grading, or of a resumed one, failing in turn.
void Sweep(bool resumed) {
  const Clean clean = CleanRun();
  ASSERT_EQ(clean.status, kEveryRunGraded);
  int calls = clean.calls;
  if (resumed) {
    FakeContestHost host;
    PutContest(host);
    Interrupted(host);
    ASSERT_EQ(RunContest(host, Resume()), kEveryRunGraded);
    calls = host.CallCount();
  }
  ASSERT_GT(calls, 50);
  for (const bool fromThenOn : {false, true}) {
    for (int at = 1; at <= calls; ++at) {
      FakeContestHost host;
      PutContest(host);
      if (resumed) Interrupted(host);
      // Each error of a failing disk, in turn.
      const char* const reasons[] = {"No space left on device", "Read-only file system",
                                     "Input/output error"};
      host.fault = {at, fromThenOn, reasons[at % 3], false};
      const int status = RunContest(host, resumed ? Resume() : kArguments);
      const FakeContestHost::Call call = host.calls.at(static_cast<size_t>(at - 1));
      const std::string said = host.error;
      EXPECT_EQ(Judge(host, status, clean, call), "")
          << FakeContestHost::NameOf(call.op) << " " << call.path << " failing at call " << at
          << (fromThenOn ? " and from then on" : " once") << (resumed ? " of a resume" : "")
          << "; the runner said: " << said;
    }
  }
}

TEST(ContestFailureSweep, NoFailingCallLeavesResultsThatLookFinalAndAreWrong) { Sweep(false); }

TEST(ContestFailureSweep, NoFailingCallOfAResumeLeavesResultsThatLookFinalAndAreWrong) {
  Sweep(true);
}

TEST(ContestFailureSweep, AResumeWhoseLogCannotBeReadIsRefusedWithTheReason) {
  for (const bool directory : {false, true}) {
    FakeContestHost host;
    PutContest(host);
    Interrupted(host);
    if (directory) {
      host.RemoveAll("/home/r/graded.log");
      host.PutDirectory("/home/r/graded.log");
    }
    const Tree before = ResultsOf(host);
    host.calls.clear();
    // The log's read is the first ReadWholeFile after the references'.
    if (!directory) {
      FakeContestHost probe;
      PutContest(probe);
      Interrupted(probe);
      RunContest(probe, Resume());
      for (size_t i = 0; i < probe.calls.size(); ++i) {
        if (probe.calls[i].path == "/home/r/graded.log") {
          host.fault = {static_cast<int>(i) + 1, false, "Input/output error", false};
          break;
        }
      }
      ASSERT_GT(host.fault.at, 0);
    }
    EXPECT_EQ(RunContest(host, Resume()), kCannotGrade);
    EXPECT_NE(
        host.error.find("its graded.log cannot be read: " +
                        std::string(directory ? "it is not a regular file" : "Input/output error")),
        std::string::npos)
        << host.error;
    EXPECT_EQ(ResultsOf(host), before);
  }
}

// A copy that cannot read its source is no failure of the results
// directory: a reference, read once by the check, is a fault of the check;
// an output leaves its run not graded; each with the system's reason.
TEST(ContestFailureSweep, ACopyThatCannotReadItsSourceIsNamedWithTheReason) {
  const struct {
    const char* copyTo;
    int status;
    const char* says;  // the check's message, or the first problem
  } cases[] = {
      {"/tmp/scratch-1/3/3.OUT", kCannotGrade,
       "ruv-grade-contest: the contest cannot be graded, nothing was graded:\n"
       "  reference 3.OUT: cannot be read: Input/output error\n"},
      {"/home/r/contestants/Ana/ruv.out", kSomeRunNotGraded,
       "Ana test 1: not graded: the output could not be read: Input/output error\n"},
  };
  for (const auto& c : cases) {
    FakeContestHost probe;
    PutContest(probe);
    RunContest(probe, kArguments);
    int at = 0;
    while (probe.calls.at(static_cast<size_t>(at)).op != FakeContestHost::Op::CopyOneFile ||
           probe.calls.at(static_cast<size_t>(at)).path != c.copyTo) {
      ++at;
    }
    FakeContestHost host;
    PutContest(host);
    host.fault = {at + 1, false, "Input/output error", true};
    EXPECT_EQ(RunContest(host, kArguments), c.status) << c.copyTo << ": " << host.error;
    if (c.status == kCannotGrade) {
      EXPECT_EQ(host.error, c.says);
      EXPECT_EQ(host.Find("/home/r"), nullptr);
    } else {
      EXPECT_EQ(host.Find("/home/r/problems.txt")->bytes.substr(0, std::string(c.says).size()),
                c.says);
    }
  }
}

// The last test's output, which bob's test 7 (without an output) must not
// find, cannot be taken away: neither moved back nor removed.
class OutputStays final : public ForwardingContestHost {
 public:
  using ForwardingContestHost::ForwardingContestHost;
  Done RenameEntry(const std::string& from, const std::string& to) override {
    if (Stuck(from)) return Done::No("Input/output error");
    return inner_.RenameEntry(from, to);
  }
  Done RemoveAll(const std::string& path) override {
    if (Stuck(path)) return Done::No("Input/output error");
    return inner_.RemoveAll(path);
  }

 private:
  static bool Stuck(const std::string& path) { return path == "/home/r/contestants/bob/ruv.out"; }
};

TEST(ContestFailureSweep, AnOutputThatCannotBeTakenAwayIsNeverGradedForTheNextTest) {
  FakeContestHost fake;
  PutContest(fake);
  fake.PutFile("/c/contestants/bob/6.out", "7\r\n");  // test 7's answer, given for test 6
  OutputStays host(fake);
  EXPECT_EQ(RunContest(host, kArguments), kCannotGrade);
  EXPECT_NE(fake.error.find("\"/home/r/contestants/bob/ruv.out\": Input/output error"),
            std::string::npos)
      << fake.error;
  EXPECT_EQ(fake.Find("/home/r/contestants/bob/7.txt"), nullptr) << "test 7 was run";
  EXPECT_EQ(fake.Find("/home/r/graded.log")->bytes.find("\tbob\t"), std::string::npos);
}

// The disk fills up at bob's test 3: the grader's verdict text is lost
// (its score line was written), and nothing more can be written there.
class FullFromBobsTest3 final : public ForwardingContestHost {
 public:
  explicit FullFromBobsTest3(FakeContestHost& fake) : ForwardingContestHost(fake), fake_(fake) {
    fake_.grader = [this](FakeContestHost& host, const RunRequest& r) {
      const RunOutcome outcome = FakeContestHost::RealGrader(host, r);
      if (r.arguments == std::vector<std::string>{"3", "bob"}) {
        full_ = true;
        host.nodes[r.outputPath].bytes.clear();
      }
      return outcome;
    };
  }
  Done WriteFileWhole(const std::string& path, const std::string& bytes) override {
    if (full_) return Done::No("No space left on device");
    return inner_.WriteFileWhole(path, bytes);
  }

 private:
  FakeContestHost& fake_;
  bool full_ = false;
};

TEST(ContestFailureSweep, ARunCutShortByAFullDiskIsTheDisksFailureNotTheGradersAndResumes) {
  FakeContestHost fake;
  PutContest(fake);
  {
    FullFromBobsTest3 host(fake);
    EXPECT_EQ(RunContest(host, kArguments), kCannotGrade);
  }
  EXPECT_NE(
      fake.error.find("/home/r/contestants/bob/.room\": No space left on device (test 3's run did "
                      "not count)"),
      std::string::npos)
      << fake.error;
  EXPECT_EQ(fake.Find("/home/r/contestants/bob/4.txt"), nullptr) << "test 4 was run";
  fake.grader = FakeContestHost::RealGrader;
  fake.error.clear();
  std::vector<std::string> resume = kArguments;
  resume.insert(resume.begin(), "--resume");
  EXPECT_EQ(RunContest(fake, resume), kEveryRunGraded) << fake.error;
  EXPECT_EQ(ResultsOf(fake), CleanRun().tree);
}

}  // namespace
}  // namespace ruv::contest
