// The whole grading run on the in-memory host: its order of steps, its
// verdicts, and how each failing step ends it.
#include "grader/grading_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "grader/check_sites.h"
#include "process/start_stop.h"
#include "support/fake_world.h"

namespace ruv::testing {
namespace {

// Every check site, the process frame's two included, names a place of its
// own, and none names no place.
TEST(CheckSiteTest, EverySiteHasItsOwnPlace) {
  std::vector<FailLocation> places(std::begin(CheckSiteLocations), std::end(CheckSiteLocations));
  places.push_back(StackCheckLocation);
  places.push_back(DivideFaultLocation);
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_NE(places[i], NoLocation) << i;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(places[i], places[j]) << i;
  }
}

using Op = FakePlatform::Op;

constexpr char Correct3[] = "CONCURENT: Ana\r\nTESTUL 3 CORECT - 5 puncte\r\n";

// Test 3 for Ana, answered correctly, with no score file yet.
FakePlatform World() {
  FakePlatform world;
  world.commandTail = "3 Ana";
  world.files["3.OUT"].bytes = "42\r\n";
  world.files["ruv.out"].bytes = "42\r\n";
  return world;
}

// The number of the first call of op on the named file ("" for handle 1) in
// a clean run of the world.
uint32_t CallOf(FakePlatform world, Op op, const std::string& name) {
  RunGrader(world);
  for (uint32_t i = 0; i < world.CallCount(); ++i) {
    if (world.calls[i].op == op && world.calls[i].name == name) return i + 1;
  }
  ADD_FAILURE() << "no such call in\n" << world.Log();
  return 0;
}

class GradingRunTest : public ::testing::Test {
 protected:
  GradingRunTest() : fake(World()) {}

  int Grade() { return RunGrader(fake); }
  // The score file's bytes, none while it does not exist.
  std::optional<std::string> Score() const { return fake.BytesOf("PUNCTAJ.TXT"); }

  // The names of the files opened or created, in order.
  std::vector<std::string> Opened() const {
    std::vector<std::string> names;
    for (const auto& c : fake.calls) {
      if (c.op == Op::Open || c.op == Op::CreateNew) names.push_back(c.name);
    }
    return names;
  }

  FakePlatform fake;
};

TEST_F(GradingRunTest, OpensTheReferenceThenTheScoreFileThenTheAnswer) {
  EXPECT_EQ(Grade(), 0);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"3.OUT", "PUNCTAJ.TXT", "PUNCTAJ.TXT", "ruv.out"}));
  EXPECT_EQ(fake.standardOutput, Correct3);
  EXPECT_EQ(Score(), "5\r\n");
}

TEST_F(GradingRunTest, ReadsTheContestantsNumberBeforeTheReferences) {
  Grade();
  std::vector<std::string> reads;
  for (const auto& c : fake.calls) {
    if (c.op == Op::Read) reads.push_back(c.name);
  }
  ASSERT_GE(reads.size(), 2u);
  EXPECT_EQ(reads.front(), "ruv.out");
  EXPECT_EQ(reads.back(), "3.OUT");
}

TEST_F(GradingRunTest, WithNoArgumentsTheReferenceComesFromStandardInput) {
  fake.commandTail = "";
  fake.files["ruv.out"].bytes = "9";
  fake.standardInput = "9\r\n";
  EXPECT_EQ(Grade(), 0);
  EXPECT_EQ(fake.standardOutput, "CONCURENT: \r\nTESTUL 0 CORECT - 15 puncte\r\n");
  ASSERT_FALSE(fake.calls.empty());
  EXPECT_EQ(fake.calls.front().op, Op::DeviceQuery);  // no open for the reference

  fake = FakePlatform{};
  fake.standardInput = "9\r\n";
  EXPECT_EQ(Grade(), 0);
  EXPECT_EQ(fake.standardOutput, "Fisierul de iesire ruv.out  ABSENT! - 0 puncte\r\n");
  for (const auto& c : fake.calls) EXPECT_FALSE(c.op == Op::Read && c.handle == 0);
}

TEST_F(GradingRunTest, AnExistingScoreFileThatCannotBeAppendedToIsNeverEmptied) {
  fake.files["PUNCTAJ.TXT"] = {"15\r\n", true};
  EXPECT_EQ(Grade(), 5);
  EXPECT_EQ(fake.standardOutput, "Runtime error 005 at 0000:0097.\r\n");
  EXPECT_EQ(Score(), "15\r\n");
  EXPECT_EQ(fake.CountOf(Op::CreateNew), 0u);
}

// Every failing check ends the run with the code as exit status and the
// report after all verdict text; the score file gains no line.
TEST_F(GradingRunTest, EachFailingStepEndsTheRunWithItsCodeAndPlace) {
  struct Case {
    const char* what;
    void (*arrange)(FakePlatform&);
    int status;
    std::string output;
    std::optional<std::string> score;  // none: no score file
  };
  const Case cases[] = {
      {"missing reference", [](FakePlatform& f) { f.files.erase("3.OUT"); }, 2,
       "Runtime error 002 at 0000:0066.\r\n", std::nullopt},
      {"drive not ready at the reference",
       [](FakePlatform& f) {
         f.fault = {CallOf(World(), Op::Open, "3.OUT"), 152, false};
       },
       152, "Runtime error 152 at 0000:0066.\r\n", std::nullopt},
      {"score file cannot be created",
       [](FakePlatform& f) {
         f.fault = {CallOf(World(), Op::CreateNew, "PUNCTAJ.TXT"), DosAccessDenied, false};
       },
       5, "Runtime error 005 at 0000:00A8.\r\n", std::nullopt},
      {"a missing score file is created whatever code its open left",
       [](FakePlatform& f) {
         f.fault = {CallOf(World(), Op::Open, "PUNCTAJ.TXT"), DosTooManyOpenFiles, false};
       },
       0, Correct3, "5\r\n"},
      {"a score file that may exist is not created, but looked for again",
       [](FakePlatform& f) {
         f.fault = {CallOf(World(), Op::Exists, "PUNCTAJ.TXT"), DosGeneralFailure, false};
       },
       0, Correct3, "5\r\n"},
      {"contestant's text is no number", [](FakePlatform& f) { f.files["ruv.out"].bytes = "abc"; },
       106, "Runtime error 106 at 0000:0113.\r\n", ""},
      {"reference's text is no number", [](FakePlatform& f) { f.files["3.OUT"].bytes = "x"; }, 106,
       "Runtime error 106 at 0000:0139.\r\n", ""},
      {"score line cannot be put on the disk",
       [](FakePlatform& f) {
         f.files["PUNCTAJ.TXT"].bytes = "";
         f.shortWriteAt = CallOf(f, Op::Write, "PUNCTAJ.TXT");
       },
       101, std::string(Correct3) + "Runtime error 101 at 0000:0266.\r\n", ""},
      {"a score line that fits only in part is taken back",
       [](FakePlatform& f) {
         f.files["PUNCTAJ.TXT"].bytes = "15\r\n";
         f.shortWriteAt = CallOf(f, Op::Write, "PUNCTAJ.TXT");
         f.shortWriteBytes = 1;
       },
       101, std::string(Correct3) + "Runtime error 101 at 0000:0266.\r\n", "15\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake = World();
    c.arrange(fake);
    EXPECT_EQ(Grade(), c.status) << fake.Log();
    EXPECT_EQ(fake.standardOutput, c.output);
    EXPECT_EQ(Score(), c.score);
  }
}

// Another run makes the score file between the look for it and the
// create: the create never empties it, and the line goes after that run's.
TEST_F(GradingRunTest, AScoreFileMadeMeanwhileIsAppendedToNotEmptied) {
  fake.appearAt = CallOf(World(), Op::CreateNew, "PUNCTAJ.TXT");
  fake.appearing = "PUNCTAJ.TXT";
  fake.appearingBytes = "15\r\n";
  EXPECT_EQ(Grade(), 0) << fake.Log();
  EXPECT_EQ(fake.standardOutput, Correct3);
  EXPECT_EQ(Score(), "15\r\n5\r\n");
  EXPECT_EQ(Opened(), (std::vector<std::string>{"3.OUT", "PUNCTAJ.TXT", "PUNCTAJ.TXT",
                                                "PUNCTAJ.TXT", "ruv.out"}));

  // It is made between the failed open and the look for it.
  fake = World();
  fake.appearAt = CallOf(World(), Op::Exists, "PUNCTAJ.TXT");
  fake.appearing = "PUNCTAJ.TXT";
  fake.appearingBytes = "15\r\n";
  EXPECT_EQ(Grade(), 0) << fake.Log();
  EXPECT_EQ(Score(), "15\r\n5\r\n");
  EXPECT_EQ(fake.CountOf(Op::CreateNew), 0u);

  // It goes away again before the second open (a rotation): the name is
  // looked for once more, and a new file made under it takes the line.
  fake = World();
  fake.appearAt = CallOf(World(), Op::CreateNew, "PUNCTAJ.TXT");
  fake.appearing = "PUNCTAJ.TXT";
  fake.appearingBytes = "15\r\n";
  fake.vanishAt = fake.appearAt + 1;
  fake.vanishing = "PUNCTAJ.TXT";
  EXPECT_EQ(Grade(), 0) << fake.Log();
  EXPECT_EQ(fake.standardOutput, Correct3);
  EXPECT_EQ(Score(), "5\r\n");
  EXPECT_EQ(fake.CountOf(Op::CreateNew), 2u);

  // An open that says it found nothing while the file is there: opened
  // once more, never created over.
  fake = World();
  fake.appearAt = CallOf(World(), Op::CreateNew, "PUNCTAJ.TXT");
  fake.appearing = "PUNCTAJ.TXT";
  fake.appearingBytes = "15\r\n";
  fake.fault = {fake.appearAt + 1, DosFileNotFound, false};
  EXPECT_EQ(Grade(), 0) << fake.Log();
  EXPECT_EQ(Score(), "15\r\n5\r\n");
  EXPECT_EQ(fake.CountOf(Op::CreateNew), 1u);
}

// An answer counts only when it is a regular file, and none of the files
// the run holds itself: a link to the reference would grade any answer
// correct.
TEST_F(GradingRunTest, AnAnswerThatIsNoFileOfItsOwnIsAbsent) {
  struct Case {
    const char* what;
    void (*arrange)(FakePlatform&);
  };
  const Case cases[] = {
      {"a device", [](FakePlatform& f) { f.files["ruv.out"].device = true; }},
      {"the reference", [](FakePlatform& f) { f.files["ruv.out"].sameAs = "3.OUT"; }},
      {"the score file",
       [](FakePlatform& f) {
         f.files["PUNCTAJ.TXT"].bytes = "42\r\n";
         f.files["ruv.out"] = f.files["PUNCTAJ.TXT"];
         f.files["ruv.out"].sameAs = "PUNCTAJ.TXT";
       }},
      {"the reference read from standard input",
       [](FakePlatform& f) {
         f.commandTail = "";
         f.standardInput = "42";
         f.files["ruv.out"].bytes = "42";
         f.files["ruv.out"].device = true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake = World();
    c.arrange(fake);
    const std::string before = Score().value_or("");
    EXPECT_EQ(Grade(), 0) << fake.Log();
    EXPECT_EQ(fake.standardOutput, "Fisierul de iesire ruv.out  ABSENT! - 0 puncte\r\n");
    EXPECT_EQ(Score(), before + "0\r\n");
    for (const auto& call : fake.calls) {
      EXPECT_FALSE(call.op == Op::Read && call.name != "PUNCTAJ.TXT") << fake.Log();
    }
    // The answer was opened, and is closed again at once.
    size_t closes = 0;
    for (const auto& call : fake.calls) closes += call.op == Op::Close && call.name == "ruv.out";
    EXPECT_EQ(closes, 1u) << fake.Log();
  }
}

// The answer is absent whatever the contestant's file makes of its open;
// when the grader itself fails there (no handle, no memory, the device), the run ends with that
// code at the open's own place and the score file gains no line.
TEST_F(GradingRunTest, TheGradersOwnFailureAtTheAnswersOpenEndsTheRun) {
  struct Case {
    uint16_t code;
    Op at;
    bool absent;
  };
  const Case cases[] = {
      {DosFileNotFound, Op::Open, true},        {DosPathNotFound, Op::Open, true},
      {DosAccessDenied, Op::Open, true},        {DosInvalidAccess, Op::Open, true},
      {DosSharingViolation, Op::Open, true},  // another program's lease
      {DosTooManyOpenFiles, Op::Open, false},   {DosNotEnoughMemory, Op::Open, false},
      {DosWriteFault, Op::Open, false},         {DosReadFault, Op::Open, false},
      {DosGeneralFailure, Op::Open, false},     {152, Op::Open, false},  // a drive not ready
      {DosGeneralFailure, Op::Identify, false}, {DosInvalidHandle, Op::Identify, false},
  };
  for (const Case& c : cases) {
    fake = World();
    fake.files["PUNCTAJ.TXT"].bytes = "15\r\n";
    const uint32_t at = CallOf(fake, c.at, "ruv.out");
    fake.fault = {at, c.code, false};
    const int status = Grade();
    const int code = c.code;
    SCOPED_TRACE(::testing::Message() << FakePlatform::NameOf(c.at) << " failing with " << code);
    if (c.absent) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(fake.standardOutput, "Fisierul de iesire ruv.out  ABSENT! - 0 puncte\r\n");
      EXPECT_EQ(Score(), "15\r\n0\r\n");
    } else {
      char report[64];
      std::snprintf(report, sizeof report, "Runtime error %03d at 0000:00D4.\r\n", code);
      EXPECT_EQ(status, code) << fake.Log();
      EXPECT_EQ(fake.standardOutput, report);
      EXPECT_EQ(Score(), "15\r\n");
    }
  }
}

// A failed sync, like a short write, is the close's failure: the run ends
// after the verdict with the code at the close's place.
// A line that cannot be put on the device is taken back before the run
// reports it, so that grading the test again counts its points once.
TEST_F(GradingRunTest, AScoreLineThatCannotBeSyncedIsTakenBackAndEndsTheRunAtTheClose) {
  for (const char* before : {"", "15\r\n"}) {
    fake = World();
    fake.files["PUNCTAJ.TXT"].bytes = before;
    fake.fault = {CallOf(fake, Op::Sync, "PUNCTAJ.TXT"), DosGeneralFailure, false};
    EXPECT_EQ(Grade(), DosGeneralFailure) << fake.Log();
    EXPECT_EQ(fake.standardOutput, std::string(Correct3) + "Runtime error 031 at 0000:0266.\r\n");
    EXPECT_EQ(Score(), before);
    ASSERT_GT(fake.CallCount(), fake.fault.at + 2);
    EXPECT_EQ(fake.calls[fake.fault.at].op, Op::Seek);
    EXPECT_EQ(fake.calls[fake.fault.at + 1].op, Op::Truncate);
    EXPECT_EQ(fake.calls[fake.fault.at + 2].op, Op::Close);
  }
}

// A score file that is the reference under another name, or a symbolic
// link, is refused before anything is cut or written: the line would go
// into the reference, or wherever the link leads.
TEST_F(GradingRunTest, AScoreFileThatIsTheReferenceOrALinkIsRefused) {
  for (const bool link : {false, true}) {
    fake = World();
    fake.files["3.OUT"].bytes = "42\r\n\x1a";
    fake.files["PUNCTAJ.TXT"] = {
        .bytes = "42\r\n\x1a", .sameAs = link ? "" : "3.OUT", .link = link};
    EXPECT_EQ(Grade(), DosAccessDenied) << fake.Log();
    EXPECT_EQ(fake.standardOutput, "Runtime error 005 at 0000:0097.\r\n");
    EXPECT_EQ(Score(), "42\r\n\x1a");
    EXPECT_EQ(fake.files["3.OUT"].bytes, "42\r\n\x1a");
    EXPECT_EQ(fake.CountOf(Op::Lock), 0u);
  }
}

// A lock that cannot be had fails the score file's open or its create.
TEST_F(GradingRunTest, AScoreFileThatCannotBeLockedIsNotWritten) {
  fake.fault = {CallOf(World(), Op::Lock, "PUNCTAJ.TXT"), DosSharingBufferExceeded, false};
  EXPECT_EQ(Grade(), DosSharingBufferExceeded);
  EXPECT_EQ(fake.standardOutput, "Runtime error 036 at 0000:00A8.\r\n");
  EXPECT_EQ(Score(), "");

  fake = World();
  fake.files["PUNCTAJ.TXT"].bytes = "15\r\n";
  fake.fault = {CallOf(fake, Op::Lock, "PUNCTAJ.TXT"), DosSharingBufferExceeded, false};
  EXPECT_EQ(Grade(), DosSharingBufferExceeded);
  EXPECT_EQ(fake.standardOutput, "Runtime error 036 at 0000:0097.\r\n");
  EXPECT_EQ(Score(), "15\r\n");
}

TEST_F(GradingRunTest, TheEndSequenceWritesOutStandardOutputBeforeTheReport) {
  fake.files["3.OUT"].bytes = "41";
  fake.files["PUNCTAJ.TXT"].bytes = "";
  // The close of the score file: its one write fails.
  fake.fault = {CallOf(fake, Op::Write, "PUNCTAJ.TXT"), DosWriteFault, false};
  EXPECT_EQ(Grade(), DosWriteFault) << fake.Log();
  EXPECT_EQ(fake.standardOutput,
            "Test 3 INCORECT 0 puncte\r\nNr obtinut    Tu:42\r\n              OK:41\r\n"
            "Runtime error 029 at 0000:0317.\r\n");
}

TEST_F(GradingRunTest, AFailureWhileStandardOutputWritesItsLastTextLeavesStatus0) {
  const uint32_t lastWrite = CallOf(World(), Op::Write, "");
  fake.fault = {lastWrite, DosWriteFault, false};
  EXPECT_EQ(Grade(), 0);
  EXPECT_EQ(fake.standardOutput, "");
  EXPECT_EQ(Score(), "5\r\n");
}

TEST_F(GradingRunTest, TooLittleStackEndsTheRunWith202BeforeAnyFileStep) {
  fake.freeStack = 768;
  EXPECT_EQ(Grade(), 202);
  EXPECT_EQ(fake.standardOutput, "Runtime error 202 at 0000:0014.\r\n");
  EXPECT_EQ(fake.CountOf(Op::Open), 0u);

  fake = World();
  fake.freeStack = 769;
  EXPECT_EQ(Grade(), 0);
}

TEST_F(GradingRunTest, TheBreakKeyEndsTheRunWith255AndNoReport) {
  // The console shows each line as it ends; the break is noticed at the
  // write of the first verdict line.
  fake.standardOutputIsDevice = true;
  fake.breakAt = CallOf(fake, Op::Write, "");
  EXPECT_EQ(Grade(), 255);
  EXPECT_EQ(fake.standardOutput, "");
  EXPECT_EQ(Score(), "");
  EXPECT_FALSE(fake.handlersInstalled);
}

// A break from the score line's write to the close is held: once the line
// is on the disk the run ends with 0 and the verdict still buffered for
// standard output is written out; when the sync fails and takes the line
// back, the break ends the run with 255.
TEST_F(GradingRunTest, ABreakAfterTheScoreLinesWriteEndsTheRunAsTheLineStands) {
  for (const Op at : {Op::Write, Op::Sync, Op::Close}) {
    SCOPED_TRACE(FakePlatform::NameOf(at));
    fake = World();
    fake.breakAt = CallOf(fake, at, "PUNCTAJ.TXT");
    EXPECT_EQ(Grade(), 0) << fake.Log();
    EXPECT_EQ(fake.standardOutput, Correct3);
    EXPECT_EQ(Score(), "5\r\n");
  }
  fake = World();
  fake.breakAt = CallOf(fake, Op::Sync, "PUNCTAJ.TXT");
  fake.fault = {fake.breakAt, DosGeneralFailure, false};
  EXPECT_EQ(Grade(), 255) << fake.Log();
  EXPECT_EQ(fake.standardOutput, Correct3);
  EXPECT_EQ(Score(), "");
}

TEST_F(GradingRunTest, ADivideFaultEndsTheRunWith200AndItsReport) {
  static FakePlatform* host = nullptr;
  host = &fake;
  const int status = fake.Run([] {
    StartRun();
    host->divideFaultRoutine();
  });
  EXPECT_EQ(status, 200);
  EXPECT_EQ(fake.standardOutput, "Runtime error 200 at 0001:0000.\r\n");
}

}  // namespace
}  // namespace ruv::testing
