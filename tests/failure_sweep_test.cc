// The failure sweep: the whole grader run on representative worlds with
// every operating-system call of the clean run made to fail in turn, and
// every write cut short and every read failing after each byte, each run
// held to what a sound run must leave behind.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/fake_world.h"
#include "support/run_invariants.h"
#include "textio/pending_io.h"

namespace ruv::testing {
namespace {

using Op = FakePlatform::Op;
using Fault = FakePlatform::Fault;

struct SweepWorld {
  std::string what;
  FakePlatform world;
  int status;  // of the clean run
};

FakePlatform Test3(const std::string& reference, const std::string* contestant,
                   const std::string* score) {
  FakePlatform w;
  w.commandTail = "3 Ana";
  w.files["3.OUT"].bytes = reference;
  if (contestant != nullptr) w.files["ruv.out"].bytes = *contestant;
  if (score != nullptr) w.files["PUNCTAJ.TXT"].bytes = *score;
  return w;
}

// With `sparse`, worlds whose answers have holes too: a read that fails in
// a hole is never made, as the holes are passed over.
std::vector<SweepWorld> Worlds(bool sparse = true) {
  const std::string answer = "42\r\n";
  const std::string wrong = "  -$2A junk\r\nmore";
  const std::string noNumber = "12abc\r\n";
  const std::string scores = "15\r\n5\r\n";
  const std::string empty;
  const std::string marked = "15\r\n\x1a\x1a tail";
  // A mark before the last block stays; the one in it is cut.
  const std::string longMarked = "\x1a" + std::string(140, '7') + "\r\n\x1a" + "0\r\n";
  std::vector<SweepWorld> worlds = {
      {"correct, no score file", Test3(answer, &answer, nullptr), 0},
      {"correct, existing score file", Test3("+42", &answer, &scores), 0},
      {"incorrect, marked score file", Test3("17\r\n", &wrong, &marked), 0},
      {"absent, existing score file", Test3(answer, nullptr, &scores), 0},
      {"absent, no score file", Test3(answer, nullptr, nullptr), 0},
      {"correct, empty score file", Test3(answer, &answer, &empty), 0},
      {"correct, long marked score file", Test3(answer, &answer, &longMarked), 0},
      {"contestant's text is no number", Test3(answer, &noNumber, &scores), IoBadNumber},
      // A failed run leaves the marks; a fault that makes the answer absent
      // puts the line on them.
      {"no number, marked score file", Test3(answer, &noNumber, &marked), IoBadNumber},
      {"missing reference", Test3(answer, &answer, &scores), DosFileNotFound},
  };
  worlds.back().world.files.erase("3.OUT");
  // A token of 32 characters ends there, before the reader asks for more:
  // one that is no number ends the run with no read past it.
  const std::string fullToken = std::string(31, '7') + "x\r\n";
  worlds.push_back(
      {"a full token that is no number", Test3(answer, &fullToken, &scores), IoBadNumber});
  const std::string fullNumber = std::string(30, '0') + "42 junk\r\n";
  worlds.push_back({"a full token that is a number", Test3(answer, &fullNumber, &scores), 0});
  // A CR with the mark after it: the line ends before the mark, which is
  // never read past; the score line goes on the mark after the CR.
  const std::string crMark =
      "42\r\x1a"
      "99\r\n";
  const std::string scoreCrMark = "15\r\x1a";
  worlds.push_back({"a CR followed by the mark", Test3(answer, &crMark, &scoreCrMark), 0});

  FakePlatform fromInput;
  fromInput.files["ruv.out"].bytes = "9";
  fromInput.files["PUNCTAJ.TXT"].bytes = scores;
  fromInput.standardInput = "  9\r\n";
  worlds.push_back({"reference from standard input", fromInput, 0});

  // A console shows each line as it ends; one byte a read splits every
  // token across refills.
  FakePlatform console = Test3("-43", &wrong, &marked);
  console.standardOutputIsDevice = true;
  console.readPiece = 1;
  worlds.push_back({"incorrect on a console, one byte a read", console, 0});

  FakePlatform longName = Test3(answer, &answer, &scores);
  longName.commandTail = "7 " + std::string(120, 'N');
  longName.files["7.OUT"] = longName.files["3.OUT"];
  longName.files.erase("3.OUT");
  worlds.push_back({"correct, a name that fills a buffer", longName, 0});

  if (sparse) {
    // Holes where the reader passes NUL bytes over: before the answer's
    // number, and in the rest of the reference's line, to its end.
    const std::string holed = "  " + std::string(300, '\0') + "42\r\n";
    const std::string referenceHoled = "42 " + std::string(300, '\0');
    FakePlatform sparseWorld = Test3(referenceHoled, &holed, &scores);
    sparseWorld.files["ruv.out"].holes = {{100, 302}};
    sparseWorld.files["3.OUT"].holes = {{4, 303}};
    worlds.push_back({"correct, sparse answer and reference", sparseWorld, 0});
  }
  return worlds;
}

class FailureSweepTest : public ::testing::Test {
 protected:
  // The world run with nothing planned, which must end as the world says.
  static FakePlatform Clean(const SweepWorld& w) {
    FakePlatform clean = w.world;
    RunGrader(clean);
    EXPECT_EQ(clean.exitStatus, w.status) << w.what << "\n" << clean.Log();
    EXPECT_EQ(CheckRun(w.world, clean), "") << w.what << "\n" << clean.Log();
    return clean;
  }

  // Runs a copy of the world with the plan and checks it against the clean
  // run; gives up reporting after a few faults so one fault shows clearly.
  void Trial(const SweepWorld& w, const FakePlatform& clean, const std::string& plan,
             void (*arrange)(FakePlatform&, uint32_t, uint32_t), uint32_t a, uint32_t b) {
    FakePlatform run = w.world;
    arrange(run, a, b);
    RunGrader(run);
    ++trials;
    const std::string problem = CheckRun(w.world, run, &clean);
    if (problem.empty() || ++failures > 10) return;
    ADD_FAILURE() << w.what << ", " << plan << " " << a << "/" << b << ": " << problem
                  << "\nstatus " << run.exitStatus << ", output \"" << run.standardOutput
                  << "\", score \"" << run.files["PUNCTAJ.TXT"].bytes << "\"\n"
                  << run.Log();
  }

  int trials = 0;
  int failures = 0;
};

// The decisions the sweep holds every run to, each on one world with its
// one outcome written out.
TEST(DocumentedDecisionTest, EachHasItsOneOutcome) {
  struct Row {
    const char* decision;
    FakePlatform world;
    void (*plan)(FakePlatform& run, const FakePlatform& clean);
    int status;
    std::string out;
    std::string score;
    bool readFails;  // whether the reader reaches the failing read
  };
  const std::string scores = "15\r\n";
  const std::string answer = "42\r\n";
  const std::string marked = "15\r\n\x1a\x1a tail";
  const std::string fullToken = std::string(31, '7') + "x\r\n";
  const std::string crMark =
      "42\r\x1a"
      "99";
  const std::string scoreCrMark = "15\r\x1a";
  const std::string correct = "CONCURENT: Ana\r\nTESTUL 3 CORECT - 5 puncte\r\n";
  const Row rows[] = {
      {"a read failing in the rest of the answer's line ends the run",
       Test3(answer, &answer, &scores),
       [](FakePlatform& run, const FakePlatform&) {
         run.readFailName = "ruv.out";
         run.readFailAfter = 3;  // "42\r": the LF after the CR is not there
         run.readFailCode = DosReadFault;
       },
       DosReadFault, "Runtime error 030 at 0000:0113.\r\n", scores, true},
      {"a failed cut at the mark puts back what the line overwrote and ends the run",
       Test3(answer, &answer, &marked),
       [](FakePlatform& run, const FakePlatform& clean) {
         for (uint32_t k = 1; k <= clean.CallCount(); ++k) {
           if (clean.calls[k - 1].op == Op::Truncate) run.fault = {k, DosGeneralFailure, false};
         }
       },
       DosGeneralFailure, correct + "Runtime error 031 at 0000:0266.\r\n", marked, false},
      {"a full token is converted before the reader asks for more",
       Test3(answer, &fullToken, &scores),
       [](FakePlatform& run, const FakePlatform&) {
         run.readFailName = "ruv.out";
         run.readFailAfter = 32;
         run.readFailCode = DosReadFault;
       },
       IoBadNumber, "Runtime error 106 at 0000:0113.\r\n", scores, false},
      {"a CR followed by the mark ends the line before the mark, and the line goes after the CR",
       Test3(answer, &crMark, &scoreCrMark),
       [](FakePlatform& run, const FakePlatform&) {
         run.readFailName = "ruv.out";
         run.readFailAfter = 4;  // the mark is the last byte the reader needs
         run.readFailCode = DosReadFault;
       },
       0, correct, "15\r5\r\n", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.decision);
    FakePlatform clean = r.world;
    RunGrader(clean);
    FakePlatform run = r.world;
    r.plan(run, clean);
    RunGrader(run);
    EXPECT_EQ(run.exitStatus, r.status) << run.Log();
    EXPECT_EQ(run.standardOutput, r.out);
    EXPECT_EQ(run.BytesOf("PUNCTAJ.TXT"), r.score);
    bool readFailed = false;
    for (const FakePlatform::Call& c : run.calls) readFailed |= c.op == Op::Read && c.result != 0;
    EXPECT_EQ(readFailed, r.readFails) << run.Log();
    EXPECT_EQ(CheckRun(r.world, run, &clean), "");
  }
}

TEST_F(FailureSweepTest, EveryCallFailingLeavesASoundEnd) {
  struct Plan {
    const char* what;
    Fault fault;
  };
  const Plan plans[] = {
      {"access denied once", {0, DosAccessDenied, false}},
      {"file not found once", {0, DosFileNotFound, false}},
      {"write fault from then on", {0, DosWriteFault, true}},
      {"general failure from then on", {0, DosGeneralFailure, true}},
      // The codes a host gives for a drive not ready and for a sector not
      // found, critical errors.
      {"drive not ready once", {0, 152, false}},
      {"sector not found from then on", {0, 158, true}},
  };
  static Fault planned;
  for (const SweepWorld& w : Worlds()) {
    const FakePlatform clean = Clean(w);
    for (const Plan& p : plans) {
      planned = p.fault;
      for (uint32_t k = 1; k <= clean.CallCount(); ++k) {
        Trial(
            w, clean, p.what,
            [](FakePlatform& f, uint32_t at, uint32_t) {
              f.fault = planned;
              f.fault.at = at;
            },
            k, 0);
      }
    }
  }
  EXPECT_GT(trials, 1000);
}

TEST_F(FailureSweepTest, EveryWriteCutShortLeavesASoundEnd) {
  for (const SweepWorld& w : Worlds()) {
    const FakePlatform clean = Clean(w);
    for (uint32_t k = 1; k <= clean.CallCount(); ++k) {
      const FakePlatform::Call& c = clean.calls[k - 1];
      if (c.op != Op::Write) continue;
      for (uint32_t n = 0; n < c.amount; ++n) {
        Trial(
            w, clean, "short write",
            [](FakePlatform& f, uint32_t at, uint32_t bytes) {
              f.shortWriteAt = at;
              f.shortWriteBytes = static_cast<uint16_t>(bytes);
            },
            k, n);
      }
    }
  }
  EXPECT_GT(trials, 100);
}

TEST_F(FailureSweepTest, EveryReadFailingAfterEachByteLeavesASoundEnd) {
  static std::string failing;
  for (const SweepWorld& w : Worlds(false)) {
    const FakePlatform clean = Clean(w);
    for (const auto& [name, file] : w.world.files) {
      failing = name;
      // One byte past the end too: a read there is one past what the file holds.
      for (uint32_t n = 0; n <= file.bytes.size() + 1; ++n) {
        Trial(
            w, clean, "read of " + name + " failing after",
            [](FakePlatform& f, uint32_t after, uint32_t) {
              f.readFailName = failing;
              f.readFailAfter = after;
              f.readFailCode = DosReadFault;
            },
            n, 0);
      }
    }
  }
  EXPECT_GT(trials, 100);
}

// A signal at every call of the clean run: the break key or another signal
// that ends the process, once or from then on, alone or at a call that
// fails as well. A run that the signal ended leaves the score file as it
// was; a run that ended otherwise is held to what every run must leave (a
// line only with status 0, none after a failure or a break). A signal the
// grader was started with blocked changes nothing at all.
TEST_F(FailureSweepTest, EverySignalAtEveryCallLeavesTheLineOnlyWithStatus0) {
  struct Plan {
    const char* what;
    bool breakKey;
    bool fromThenOn;
    bool failing;
    bool blockedAtStart;
  };
  const Plan plans[] = {
      {"the break key", true, false, false, false},
      {"a flood of breaks", true, true, false, false},
      {"an end signal", false, false, false, false},
      {"end signals from then on", false, true, false, false},
      {"the break key at a failing call", true, false, true, false},
      {"an end signal at a failing call", false, false, true, false},
      {"end signals blocked at the start", false, true, false, true},
  };
  for (const SweepWorld& w : Worlds()) {
    const FakePlatform clean = Clean(w);
    for (const Plan& p : plans) {
      for (uint32_t k = 1; k <= clean.CallCount(); ++k) {
        FakePlatform run = w.world;
        if (p.breakKey) {
          run.breakAt = k;
          run.breaksFromThenOn = p.fromThenOn;
        } else {
          run.endSignalAt = k;
          run.endSignalsFromThenOn = p.fromThenOn;
          run.endSignalsBlockedAtStart = p.blockedAtStart;
        }
        if (p.failing) run.fault = {k, DosGeneralFailure, false};
        RunGrader(run);
        ++trials;
        std::string problem;
        const std::optional<std::string> after = run.BytesOf("PUNCTAJ.TXT");
        if (p.blockedAtStart) {
          if (run.exitStatus != clean.exitStatus || run.standardOutput != clean.standardOutput ||
              after != clean.BytesOf("PUNCTAJ.TXT")) {
            problem = "a blocked signal changed the run";
          }
        } else {
          problem = CheckRun(w.world, run, &clean);
        }
        if (problem.empty() || ++failures > 10) continue;
        ADD_FAILURE() << w.what << ", " << p.what << " at " << k << ": " << problem << "\nstatus "
                      << run.exitStatus << ", output \"" << run.standardOutput << "\", score \""
                      << after.value_or("<none>") << "\"\n"
                      << run.Log();
      }
    }
  }
  EXPECT_GT(trials, 1000);
}

}  // namespace
}  // namespace ruv::testing
