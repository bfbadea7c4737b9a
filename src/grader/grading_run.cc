// The grading run, in the order its steps must happen.
#include "grader/grading_run.h"

#include "grader/answers.h"
#include "grader/arguments.h"
#include "platform/platform.h"
#include "process/end_run.h"
#include "textio/pending_io.h"
#include "textio/text_write.h"
#include "textio/whole_number.h"

namespace ruv {

GradingState Grading;

namespace {

constexpr uint16_t WorkingStorage = 256;

constexpr ShortString AbsentBefore = ShortString::Of("Fisierul de iesire ");
constexpr ShortString AbsentAfter = ShortString::Of("  ABSENT! - 0 puncte");
constexpr ShortString CorrectName = ShortString::Of("CONCURENT: ");
constexpr ShortString CorrectTest = ShortString::Of("TESTUL ");
constexpr ShortString CorrectMiddle = ShortString::Of(" CORECT - ");
constexpr ShortString Points = ShortString::Of(" puncte");
constexpr ShortString IncorrectTest = ShortString::Of("Test ");
constexpr ShortString IncorrectAfter = ShortString::Of(" INCORECT 0 puncte");
constexpr ShortString ContestantGot = ShortString::Of("Nr obtinut    Tu:");
constexpr ShortString ReferenceHas = ShortString::Of("              OK:");

void Text(TextFile& file, const ShortString& text) { WriteText(file, text, 0); }

void Number(TextFile& file, int32_t value) { WriteWholeNumber(file, value, 0); }

void EndLine(TextFile& file, CheckSite site) {
  WriteLineEnd(file);
  CheckIo(LocationOf(site));
}

// The score line, then the close that puts it on the disk.
[[noreturn]] void RecordPoints(uint8_t points, CheckSite line, CheckSite close) {
  GradingState& g = Grading;
  Number(g.ScoreFile, points);
  EndLine(g.ScoreFile, line);
  CloseTextFile(g.ScoreFile);
  CheckIo(LocationOf(close));
  EndRun(0);
}

[[noreturn]] void AbsentVerdict() {
  GradingState& g = Grading;
  Text(StandardOutput, AbsentBefore);
  Text(StandardOutput, g.ContestantFileName);
  Text(StandardOutput, AbsentAfter);
  EndLine(StandardOutput, CheckSite::AbsentLine);
  RecordPoints(0, CheckSite::AbsentScoreLine, CheckSite::AbsentScoreClose);
}

[[noreturn]] void CorrectVerdict() {
  GradingState& g = Grading;
  const uint8_t points = TestPoints[g.TestNumber];
  Text(StandardOutput, CorrectName);
  Text(StandardOutput, g.ContestantName);
  EndLine(StandardOutput, CheckSite::CorrectNameLine);
  Text(StandardOutput, CorrectTest);
  Number(StandardOutput, g.TestNumber);
  Text(StandardOutput, CorrectMiddle);
  Number(StandardOutput, points);
  Text(StandardOutput, Points);
  EndLine(StandardOutput, CheckSite::CorrectTestLine);
  RecordPoints(points, CheckSite::CorrectScoreLine, CheckSite::CorrectScoreClose);
}

[[noreturn]] void IncorrectVerdict() {
  GradingState& g = Grading;
  Text(StandardOutput, IncorrectTest);
  Number(StandardOutput, g.TestNumber);
  Text(StandardOutput, IncorrectAfter);
  EndLine(StandardOutput, CheckSite::IncorrectTestLine);
  Text(StandardOutput, ContestantGot);
  Number(StandardOutput, g.ContestantValue);
  EndLine(StandardOutput, CheckSite::IncorrectContestantLine);
  Text(StandardOutput, ReferenceHas);
  Number(StandardOutput, g.ReferenceValue);
  EndLine(StandardOutput, CheckSite::IncorrectReferenceLine);
  RecordPoints(0, CheckSite::IncorrectScoreLine, CheckSite::IncorrectScoreClose);
}

// Whether the score file surely does not exist; when the host cannot tell,
// it counts as existing, so that it is never created over.
bool ScoreFileIsMissing() {
  bool exists = true;
  return Host().Exists(Grading.ScoreFile.name, exists) == 0 && !exists;
}

// The score file, opened for appending, or created when it does not exist.
// Other runs may make it at any moment: whenever it turns out to exist
// after all, it is opened for appending once more, and never emptied.
void OpenScoreFile() {
  TextFile& score = Grading.ScoreFile;
  OpenForAppending(score);
  const uint16_t code = TakeIoResult();
  if (code == 0) return;
  if (ScoreFileIsMissing()) {
    CreateForWriting(score);
    if (PendingIoError != DosFileExists) {
      CheckIo(LocationOf(CheckSite::ScoreCreate));
      return;
    }
    TakeIoResult();
  } else if (code != DosFileNotFound) {
    // It exists but cannot be appended to.
    PendingIoError = code;
    CheckIo(LocationOf(CheckSite::ScoreOpen));
  }
  OpenForAppending(score);
  CheckIo(LocationOf(CheckSite::ScoreOpen));
}

// The grading run past its stack check. Its texts are made on the stack,
// so it is a frame of its own, entered only once the check has passed.
[[noreturn]] __attribute__((noinline)) void GradeTest() {
  GradingState& g = Grading;

  g.ContestantFileName = ShortString::Of("ruv.out");
  g.ContestantName = GetArgument(2);
  g.TestDesignator = GetArgument(1);

  const char testChar = g.TestDesignator.length != 0 ? g.TestDesignator.chars[0] : '\0';
  uint16_t errorPosition = 0;
  g.TestNumber =
      static_cast<uint8_t>(ParseWholeNumber(ShortString::OfChar(testChar), errorPosition));

  BindTextFile(g.ReferenceFile,
               ShortString::Join(ShortString::OfChar(testChar), ShortString::Of(".OUT")));
  OpenForReading(g.ReferenceFile);
  CheckIo(LocationOf(CheckSite::ReferenceOpen));

  BindTextFile(g.ScoreFile, ShortString::Of("PUNCTAJ.TXT"));
  OpenScoreFile();

  BindTextFile(g.ContestantFile, g.ContestantFileName);
  const AnswerGrade grade = GradeAnswers(g.ContestantFile, g.ReferenceFile, &g.ScoreFile);
  if (grade.verdict == AnswerVerdict::Absent) AbsentVerdict();
  if (grade.verdict == AnswerVerdict::Failed) CheckIo(LocationOf(grade.site));
  g.ContestantValue = grade.contestantValue;
  g.ReferenceValue = grade.referenceValue;
  if (grade.verdict == AnswerVerdict::Correct) CorrectVerdict();
  IncorrectVerdict();
}

}  // namespace

void RunGrading() {
  // The stack is checked before start-up too: start-up's own calls on the
  // system need stack that a very small one does not have, and such a run
  // must end with 202 as well, not by the system's signal.
  CheckStackRoom(WorkingStorage, LocationOf(CheckSite::StackRoom));
  StartRun();
  CheckStackRoom(WorkingStorage, LocationOf(CheckSite::StackRoom));
  GradeTest();
}

}  // namespace ruv
