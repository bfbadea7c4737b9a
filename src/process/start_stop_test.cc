// The report line, the stack check, the break and divide-fault ends, and the
// end sequence.
#include "process/start_stop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/posix_platform.h"
#include "process/run_error_report.h"
#include "support/fake_host_test.h"
#include "textio/text_write.h"

namespace ruv::testing {
namespace {

using Op = FakePlatform::Op;

TEST(RunErrorReportTest, HasThreeDecimalDigitsAndFourUpperCaseHexDigits) {
  struct Case {
    uint16_t code;
    FailLocation where;
    std::string line;
  };
  const Case cases[] = {
      {2, {0x0000, 0x0066}, "Runtime error 002 at 0000:0066.\r\n"},
      {5, {0x0000, 0x00A8}, "Runtime error 005 at 0000:00A8.\r\n"},
      {106, {0x0000, 0x0113}, "Runtime error 106 at 0000:0113.\r\n"},
      {255, {0xABCD, 0xEF01}, "Runtime error 255 at ABCD:EF01.\r\n"},
      {0x1FF, {0x0001, 0x0000}, "Runtime error 255 at 0001:0000.\r\n"},
  };
  for (const Case& c : cases) {
    char line[RunErrorReportLength];
    FormatRunErrorReport(c.code, c.where, line);
    EXPECT_EQ(std::string(line, sizeof line), c.line);
  }
}

class EndSequenceTest : public FakeHostTest {};

TEST_F(EndSequenceTest, ClosesTheStandardFilesAndReportsInOneWrite) {
  const int status = fake.Run([] {
    StartRun();
    WriteText(StandardOutput, ShortString::Of("partial"), 0);
    PendingIoError = 29;
    CheckIo({0x0000, 0x0139});
  });
  EXPECT_EQ(status, 29);
  EXPECT_EQ(fake.standardOutput, "partialRuntime error 029 at 0000:0139.\r\n");
  ASSERT_EQ(fake.CountOf(Op::StandardText), 1u);
  EXPECT_EQ(fake.calls.back().op, Op::StandardText);
  EXPECT_EQ(fake.calls.back().amount, RunErrorReportLength);
  EXPECT_EQ(StandardOutput.mode, TextMode::Closed);
  EXPECT_EQ(StandardInput.mode, TextMode::Closed);
  EXPECT_FALSE(fake.handlersInstalled);
}

TEST_F(EndSequenceTest, AFailedReportGoesUnnoticed) {
  fake.fault = {3, DosWriteFault, false};  // the report's write
  const int status = fake.Run([] {
    StartRun();
    FailRun(2, {0x0000, 0x0066});
  });
  EXPECT_EQ(status, 2);
  EXPECT_EQ(fake.calls.back().op, Op::StandardText);
  EXPECT_EQ(fake.standardOutput, "");
}

TEST_F(EndSequenceTest, ABreakDuringTheEndSequenceRestartsItAsABreakEnd) {
  // The break comes at the write of StandardOutput's last text.
  fake.breakAt = 2;
  const int status = fake.Run([] {
    StartRun();
    WriteText(StandardOutput, ShortString::Of("x"), 0);
    FailRun(106, {0x0000, 0x0113});
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(fake.standardOutput, "");
}

// A break during the break end ends the process at once: however many
// breaks come, the handler never nests.
TEST_F(EndSequenceTest, ABreakDuringABreakEndEndsTheProcessAtOnce) {
  // From the write of StandardOutput's last text on, every call notices a
  // break.
  fake.breakAt = 2;
  fake.breaksFromThenOn = true;
  const int status = fake.Run([] {
    StartRun();
    WriteText(StandardOutput, ShortString::Of("x"), 0);
    EndRun(0);
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(fake.standardOutput, "");
  EXPECT_EQ(fake.CallCount(), 3u) << fake.Log();
}

TEST_F(EndSequenceTest, ABreakWhileStartUpOpensStandardOutputEndsWith255) {
  fake.breakAt = 1;  // the device query of handle 1
  const int status = fake.Run([] { StartRun(); });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(fake.standardOutput, "");
}

// The break ends the run from inside the host's call, which leaves by a
// long jump: nothing of the host's may be left alive on the way (under the
// leak checker, a long name would show).
TEST_F(EndSequenceTest, ABreakDuringAnOpenEndsWith255) {
  fake.files[std::string(70, 'n')].bytes = "1";
  fake.breakAt = 2;  // the open, after the device query of handle 1
  const int status = fake.Run([] {
    StartRun();
    static TextFile f;
    BindTextFile(f, Text(std::string(70, 'n')));
    OpenForReading(f);
    EndRun(0);
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(fake.calls.at(1).op, Op::Open) << fake.Log();
}

TEST_F(EndSequenceTest, StartUpOpensNothingOnTheHost) {
  fake.Run([] {
    StartRun();
    EXPECT_EQ(StandardInput.mode, TextMode::Reading);
    EXPECT_EQ(StandardOutput.mode, TextMode::Writing);
    EXPECT_EQ(PendingIoError, 0);
    EndRun(0);
  });
  for (const auto& c : fake.calls) EXPECT_NE(c.op, Op::Open);
  EXPECT_EQ(fake.exitStatus, 0);
}

// The request and the reserve are summed in 16 bits: a sum that fits asks
// for that much, one that does not fails whatever is free.
TEST(StackRoomTest, ARequestWhoseSumPasses16BitsFailsWhateverIsFree) {
  struct Case {
    uint16_t size;
    uint32_t free;
    int status;
  };
  const Case cases[] = {
      {0xFFFF - 512, 0x10000, 0},
      {0xFFFF - 512, 0xFFFF, 202},
      {0xFFFF - 511, 0x100000, 202},
  };
  for (const Case& c : cases) {
    static uint16_t size = 0;
    size = c.size;
    FakePlatform fake;
    fake.freeStack = c.free;
    const int status = fake.Run([] {
      CheckStackRoom(size);
      EndRun(0);
    });
    EXPECT_EQ(status, c.status) << c.size << " bytes with " << c.free << " free";
  }
}

TEST(StackRoomTest, TheRealStackHasRoomForTheGradingRun) {
  PosixPlatform host(0, nullptr);
  EXPECT_GT(host.FreeStackBytes(), 256u + 512u);
}

__attribute__((no_sanitize("undefined"))) int Divide(int a, int b) { return a / b; }

void DivideAfterStartUp() {
  static char name[] = "ruv-grader";
  static char* argv[] = {name, nullptr};
  static PosixPlatform host(1, argv);
  UseHost(host);
  std::FILE* out = std::tmpfile();
  ::dup2(fileno(out), 1);
  StartRun();
  volatile int zero = 0;
  volatile int quotient = Divide(1, zero);
  (void)quotient;
}

// A real divide fault, caught by the host's handler, ends the run with 200.
TEST(DivideFaultDeathTest, EndsTheRunWith200) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DivideAfterStartUp(), ::testing::ExitedWithCode(200), "");
}

}  // namespace
}  // namespace ruv::testing
