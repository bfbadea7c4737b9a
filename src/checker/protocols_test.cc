// The three protocols on the in-memory host with every call on the system
// failing in turn: a failure either changes nothing that the judge reads or
// makes the judge error of the protocol, never another verdict; only a
// failed open of the output is an output that is not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/cms_checker.h"
#include "checker/kattis_validator.h"
#include "checker/testlib_checker.h"
#include "support/fake_world.h"
#include "textio/pending_io.h"

namespace ruv::testing {
namespace {

using Runner = uint8_t (*)(int, const char* const[], JudgeFilesPlatform&);

struct Protocol {
  const char* name;
  Runner run;
  uint8_t judgeError;
  uint8_t noAnswer;  // the status for an output that cannot be opened
  std::vector<std::string> args;
  // What the judge reads besides the status: the files written (by name)
  // and, for CMS, an outcome line on standard output.
  bool outcomeLineOnStandardOutput;
  // The outcome line for an output that cannot be opened, where the judge
  // reads one.
  const char* noAnswerOutcome = "";
};

uint8_t RunOn(FakePlatform& world, const Protocol& protocol) {
  ReadAheadPlatform readAhead(world);
  JudgeFilesPlatform files(readAhead);
  UseHost(files);
  PendingIoError = 0;
  std::vector<const char*> argv = {"checker"};
  for (const std::string& a : protocol.args) argv.push_back(a.c_str());
  return protocol.run(static_cast<int>(argv.size()), argv.data(), files);
}

TEST(CheckerProtocols, AFailingCallGivesTheSameVerdictOrTheJudgeError) {
  const Protocol protocols[] = {
      {"kattis", RunKattisValidator, KattisJudgeError, 0, {"in", "ans", "fb/", "test=3"}, false},
      {"testlib",
       RunTestlibChecker,
       TestlibFail,
       TestlibWrongOutputFormat,
       {"in", "out", "ans", "result", "-appes"},
       false},
      {"testlib to standard error",
       RunTestlibChecker,
       TestlibFail,
       TestlibWrongOutputFormat,
       {"in", "out", "ans"},
       false},
      {"cms", RunCmsChecker, CmsFailed, CmsEvaluated, {"in", "ans", "out"}, true, "0.0\n"},
  };
  struct Pair {
    std::string answer;
    std::string output;
  };
  const Pair pairs[] = {{"42\r\n", "42"}, {"42\r\n", "17 "}, {"42\r\n", "abc"}};
  for (const Protocol& protocol : protocols) {
    for (const Pair& pair : pairs) {
      SCOPED_TRACE(std::string(protocol.name) + " with output '" + pair.output + "'");
      FakePlatform world;
      world.files["ans"].bytes = pair.answer;
      world.files["out"].bytes = pair.output;
      world.standardInput = pair.output;
      FakePlatform clean = world;
      const uint8_t cleanStatus = RunOn(clean, protocol);
      ASSERT_NE(cleanStatus, protocol.judgeError) << clean.standardError;
      for (uint32_t at = 1; at <= clean.CallCount(); ++at) {
        for (bool fromThenOn : {false, true}) {
          SCOPED_TRACE("call " + std::to_string(at) + (fromThenOn ? " on" : ""));
          FakePlatform faulty = world;
          faulty.fault = {at, DosAccessDenied, fromThenOn};
          const uint8_t status = RunOn(faulty, protocol);
          if (status == protocol.judgeError) continue;
          const FakePlatform::Call& failed = faulty.calls[at - 1];
          // The output's open, or the look at which file it is: the
          // output is absent, as the grader's answer would be.
          if ((failed.op == FakePlatform::Op::Open && failed.name == "out") ||
              failed.op == FakePlatform::Op::Identify) {
            EXPECT_EQ(status, protocol.noAnswer) << faulty.Log();
            if (protocol.outcomeLineOnStandardOutput) {
              EXPECT_EQ(faulty.standardOutput, protocol.noAnswerOutcome);
            }
            continue;
          }
          EXPECT_EQ(status, cleanStatus) << faulty.Log();
          EXPECT_EQ(faulty.files.size(), clean.files.size());
          for (const auto& [name, file] : clean.files) {
            EXPECT_EQ(faulty.BytesOf(name), file.bytes) << name;
          }
          if (protocol.outcomeLineOnStandardOutput) {
            EXPECT_EQ(faulty.standardOutput, clean.standardOutput);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace ruv::testing
