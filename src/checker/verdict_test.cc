// Grading a pair of answers on the in-memory host: the grader's own verdict
// for the same files whatever fails on the way, the order of the steps, the
// judge's whole paths, and the texts that tell the verdicts.
#include "checker/verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_world.h"
#include "support/grader_verdict.h"
#include "textio/pending_io.h"

namespace ruv::testing {
namespace {

using Op = FakePlatform::Op;
using Kind = GraderVerdict::Kind;

// The world of one test: the judge's answer as 3.OUT, the output as ruv.out.
FakePlatform Pair(const std::string& answer, const std::string& output) {
  FakePlatform world;
  // Only the grader's run needs the command tail; CheckerOn is given its paths as arguments.
  world.commandTail = "3 Ana";
  world.files["3.OUT"].bytes = answer;
  world.files["ruv.out"].bytes = output;
  return world;
}

// The grader's verdict on the world, reading through the read-ahead as it
// does on a real host.
GraderVerdict GraderOn(FakePlatform world) {
  ReadAheadPlatform readAhead(world);
  const int status = RunGrader(world, readAhead);
  const auto verdict = ParseGraderRun(status, world.standardOutput);
  EXPECT_TRUE(verdict) << "status " << status << ": " << world.standardOutput;
  // An unreadable verdict has already failed the expectation above; the default value lets the
  // test go on to its next case.
  return verdict.value_or(GraderVerdict{});
}

// The checker's grading of the same files, as the grader would show it.
GraderVerdict AsShown(const AnswerGrade& grade) {
  GraderVerdict v;
  switch (grade.verdict) {
    case AnswerVerdict::Correct:
      // A correct verdict carries no numbers, so their equality is checked here, before they are
      // dropped.
      EXPECT_EQ(grade.contestantValue, grade.referenceValue);
      v.kind = Kind::Correct;
      break;
    case AnswerVerdict::Incorrect:
      v.kind = Kind::Incorrect;
      v.contestant = grade.contestantValue;
      v.reference = grade.referenceValue;
      break;
    case AnswerVerdict::Absent: v.kind = Kind::Absent; break;
    case AnswerVerdict::Failed:
      // Only the low byte of the code is compared: 152 stays 152, while 258 would become 2.
      v.code = grade.code & 0xFF;
      v.place = LocationOf(grade.site).place;
      break;
  }
  return v;
}

// Takes the world by reference, so that the caller can look through its calls afterwards. The
// default names are the two files that Pair makes.
AnswerGrade CheckerOn(FakePlatform& world, const char* answer = "3.OUT",
                      const char* output = "ruv.out") {
  ReadAheadPlatform readAhead(world);
  JudgeFilesPlatform files(readAhead);
  // The host must be in place before the grading binds and opens its text files, or their short
  // names would not reach the judge's paths.
  UseHost(files);
  const AnswerGrade grade = GradeOutputFile(files, answer, output);
  // Whatever the verdict, the grading must have taken its code, or the code would still be pending
  // for the next file operation.
  EXPECT_EQ(PendingIoError, 0);
  return grade;
}

// Works on a copy, so that one prepared world can be given to both the checker and the grader.
GraderVerdict CheckerVerdictOn(FakePlatform world) { return AsShown(CheckerOn(world)); }

// The number of the first call of op on the named file in a clean run.
uint32_t CallOf(const FakePlatform& log, Op op, const std::string& name) {
  // The result counts from 1, as a fault's call number does, while the log is indexed from 0.
  for (uint32_t i = 0; i < log.CallCount(); ++i) {
    if (log.calls[i].op == op && log.calls[i].name == name) return i + 1;
  }
  ADD_FAILURE() << "no such call in\n" << log.Log();
  return 0;
}

TEST(CheckerGrading, AReadFailingAfterAnyByteEndsAsTheGradersRun) {
  // The first pair is equal only in sixteen bits: 65494 - 65536 is -42. The third has 35 digits in
  // its answer and 200 blanks before its output's digits, so that a failure can fall deep inside
  // either.
  const FakePlatform worlds[] = {
      Pair("  -0042 rest\r\n7\r\n", "65494\r\nX"),
      Pair("17\r\n", " \t$FFFF more\r\n"),
      Pair(std::string(31, '0') + "1234\r\n", std::string(200, ' ') + "12abc"),
  };
  for (const FakePlatform& clean : worlds) {
    for (const char* name : {"3.OUT", "ruv.out"}) {
      const size_t size = clean.files.at(name).bytes.size();
      // The bound is inclusive: for the four bytes of the second answer, after runs from 0 to 4,
      // and the last value lets the whole file through before the failure.
      for (uint32_t after = 0; after <= size; ++after) {
        SCOPED_TRACE(std::string(name) + " failing after " + std::to_string(after));
        FakePlatform world = clean;
        world.readFailName = name;
        world.readFailAfter = after;
        world.readFailCode = DosReadFault;
        world.readPiece = 7;
        EXPECT_EQ(CheckerVerdictOn(world), GraderOn(world));
      }
    }
  }
}

TEST(CheckerGrading, AFailedOpenEndsAsTheGradersRun) {
  for (const char* name : {"3.OUT", "ruv.out"}) {
    // The bare number is given its type because the braced list must have a single element type
    // for the loop to deduce.
    for (uint16_t code : {DosFileNotFound, DosAccessDenied, DosTooManyOpenFiles, uint16_t{152}}) {
      SCOPED_TRACE(std::string(name) + " failing with " + std::to_string(code));
      FakePlatform clean = Pair("5\r\n", "5\r\n");
      FakePlatform graderWorld = clean;
      FakePlatform checkerWorld = clean;
      {
        // The grader and the checker need not make the same calls in the same order, so each finds
        // the number of its own open in a clean run. The run is made on a copy, which keeps its
        // calls out of the worlds compared below.
        FakePlatform log = clean;
        RunGrader(log);
        graderWorld.fault = {CallOf(log, Op::Open, name), code, false};
      }
      {
        FakePlatform log = clean;
        // CheckerOn is called rather than CheckerVerdictOn, whose copy of the world would take the
        // logged calls away with it.
        CheckerOn(log);
        checkerWorld.fault = {CallOf(log, Op::Open, name), code, false};
      }
      EXPECT_EQ(CheckerVerdictOn(checkerWorld), GraderOn(graderWorld));
    }
  }
}

TEST(CheckerGrading, OpensTheAnswerFirstAndReadsTheOutputFirstByTheirWholePaths) {
  // Each path has 118 characters, and the first 110 are the same in both, so names cut to the 79
  // that a TextFile keeps could not tell the two files apart.
  const std::string dir = "/judging/" + std::string(100, 'd') + "/";
  const std::string answer = dir + "test.ans";
  const std::string output = dir + "team.out";
  FakePlatform world;
  // The two texts are the same number in sixteen bits: 40000 - 65536 is -25536.
  world.files[answer].bytes = "40000\r\n";
  world.files[output].bytes = "-25536";
  const AnswerGrade grade = CheckerOn(world, answer.c_str(), output.c_str());
  EXPECT_EQ(AsShown(grade), GraderVerdict{Kind::Correct});

  std::vector<std::string> opens;
  std::vector<std::string> reads;
  for (const auto& c : world.calls) {
    if (c.op == Op::Open) opens.push_back(c.name);
    if (c.op == Op::Read) reads.push_back(c.name);
  }
  // The whole list is compared, so a further open, or one under a short name, fails the test too.
  EXPECT_EQ(opens, (std::vector<std::string>{answer, output}));
  ASSERT_FALSE(reads.empty());
  // Only the ends are compared, since a file may take more than one read; the check above keeps
  // front and back off an empty list.
  EXPECT_EQ(reads.front(), output);
  EXPECT_EQ(reads.back(), answer);
}

// Grades standard input against an answer of 7; gives what the fake was
// asked to read from standard input, call by call.
std::vector<int64_t> GradeStandardInput(const std::string& input, const GraderVerdict& expected) {
  FakePlatform world;
  world.files["3.OUT"].bytes = "7\r\n";
  world.standardInput = input;
  ReadAheadPlatform readAhead(world);
  JudgeFilesPlatform files(readAhead);
  UseHost(files);
  // This call reaches the checker's function of the same name, not this helper: the type of files
  // brings in the enclosing namespace's overload, and the arguments fit only that one.
  EXPECT_EQ(AsShown(GradeStandardInput(files, "3.OUT")), expected);
  std::vector<int64_t> asked;
  for (const auto& c : world.calls) {
    // Handle 0 keeps the answer's reads out of the list. The amount is what was asked for, not
    // what came back.
    if (c.op == Op::Read && c.handle == 0) asked.push_back(c.amount);
  }
  return asked;
}

TEST(CheckerGrading, StandardInputIsReadAheadAndNeverAbsent) {
  // The blanks make the input long enough for several reads, and 65543 - 65536 is 7, the answer,
  // so the verdict is correct only if the number after them is reached.
  const std::vector<int64_t> asked =
      GradeStandardInput(std::string(100000, ' ') + "65543", GraderVerdict{Kind::Correct});
  // The first read goes to the host as asked, every later one a block.
  ASSERT_GE(asked.size(), 4u);
  EXPECT_EQ(asked[0], TextFile::BufferCapacity);
  for (size_t i = 1; i < asked.size(); ++i) EXPECT_EQ(asked[i], ReadAheadPlatform::BlockSize);

  // An empty input counts as the number 0 and is compared with 7: it is neither absent nor a
  // failed read.
  GradeStandardInput("", GraderVerdict{Kind::Incorrect, 0, 7});
}

TEST(CheckerGrading, JudgementsAndTheirTexts) {
  struct Case {
    AnswerGrade grade;
    Judgement judgement;
    std::string judges;
    std::string contestants;
  };
  // A grade lists its verdict, the contestant's value, the reference value, the code and the site.
  // Code 106 shows why the site matters: at ContestantRead the contestant has given no answer, at
  // ReferenceRead it is a judge error. Code 30 at ContestantRead is a judge error as well, because
  // there the reading itself failed.
  const Case cases[] = {
      {{AnswerVerdict::Correct, -1, -1, 0, CheckSite::ContestantRead},
       Judgement::Accepted,
       "Tu:-1 OK:-1",
       "Tu:-1"},
      {{AnswerVerdict::Incorrect, -25536, 17, 0, CheckSite::ContestantRead},
       Judgement::WrongAnswer,
       "Tu:-25536 OK:17",
       "Tu:-25536"},
      {{AnswerVerdict::Absent, 0, 0, 2, CheckSite::ContestantRead},
       Judgement::NoAnswer,
       "the output file cannot be opened (code 2)",
       "the output file cannot be opened (code 2)"},
      {{AnswerVerdict::Failed, 0, 0, 106, CheckSite::ContestantRead},
       Judgement::NoAnswer,
       "the output holds no whole number (code 106)",
       "the output holds no whole number (code 106)"},
      {{AnswerVerdict::Failed, 0, 0, 30, CheckSite::ContestantRead},
       Judgement::JudgeError,
       "reading the output failed (code 30)",
       "reading the output failed (code 30)"},
      {{AnswerVerdict::Failed, 0, 0, 2, CheckSite::ReferenceOpen},
       Judgement::JudgeError,
       "the judge's answer cannot be opened (code 2)",
       "the judge's answer cannot be opened (code 2)"},
      {{AnswerVerdict::Failed, 0, 0, 106, CheckSite::ReferenceRead},
       Judgement::JudgeError,
       "the judge's answer holds no whole number (code 106)",
       "the judge's answer holds no whole number (code 106)"},
      {{AnswerVerdict::Failed, 0, 0, 152, CheckSite::ReferenceRead},
       Judgement::JudgeError,
       "reading the judge's answer failed (code 152)",
       "reading the judge's answer failed (code 152)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.judges);
    EXPECT_EQ(JudgementOf(c.grade), c.judgement);
    EXPECT_EQ(AsString(DescribeGrade(c.grade)), c.judges);
    // The two texts differ only when numbers were compared; for an absent or failed grade the
    // contestant is told the same as the judges.
    EXPECT_EQ(AsString(DescribeForContestant(c.grade)), c.contestants);
  }
}

}  // namespace
}  // namespace ruv::testing
