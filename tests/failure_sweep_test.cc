// The failure sweep: the whole grader run on representative worlds with
// every operating-system call of the clean run made to fail in turn, and
// every write cut short and every read failing after each byte, each run
// held to what a sound run must leave behind.
#include <gtest/gtest.h>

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

std::vector<SweepWorld> Worlds() {
  const std::string answer = "42\r\n";
  const std::string wrong = "  -$2A junk\r\nmore";
  const std::string noNumber = "12abc\r\n";
  const std::string scores = "15\r\n5\r\n";
  const std::string marked = "15\r\n\x1a\x1a tail";
  // A mark before the last block stays; the one in it is cut.
  const std::string longMarked = "\x1a" + std::string(140, '7') + "\r\n\x1a" + "0\r\n";
  std::vector<SweepWorld> worlds = {
      {"correct, no score file", Test3(answer, &answer, nullptr), 0},
      {"correct, existing score file", Test3("+42", &answer, &scores), 0},
      {"incorrect, marked score file", Test3("17\r\n", &wrong, &marked), 0},
      {"absent, existing score file", Test3(answer, nullptr, &scores), 0},
      {"absent, no score file", Test3(answer, nullptr, nullptr), 0},
      {"correct, long marked score file", Test3(answer, &answer, &longMarked), 0},
      {"contestant's text is no number", Test3(answer, &noNumber, &scores), IoBadNumber},
      {"missing reference", Test3(answer, &answer, &scores), DosFileNotFound},
  };
  worlds.back().world.files.erase("3.OUT");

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
  for (const SweepWorld& w : Worlds()) {
    const FakePlatform clean = Clean(w);
    for (const auto& [name, file] : w.world.files) {
      failing = name;
      for (uint32_t n = 0; n <= file.bytes.size(); ++n) {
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

}  // namespace
}  // namespace ruv::testing
