// The grading run, in the order its steps must happen.
#include "grader/grading_run.h"

#include "grader/answers.h"
#include "grader/arguments.h"
#include "grader/check_sites.h"
#include "platform/platform.h"
#include "process/start_stop.h"
#include "textio/pending_io.h"
#include "textio/text_read.h"
#include "textio/text_write.h"

namespace ruv {

namespace {

// The run's state, one for the life of the process; RunGrading zeroes it.
struct GradingState {
  ShortString testDesignator;
  ShortString contestantName;
  ShortString contestantFileName;
  uint8_t testNumber;
  int16_t contestantValue;
  int16_t referenceValue;
  TextFile referenceFile;
  TextFile scoreFile;
  TextFile contestantFile;
};

GradingState Grading;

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

// The score line, then the close that writes it and puts it on the disk.
// The signals that would end the run are held from the write to the close,
// so that the line and the exit status always agree: once the line is on
// the disk, every one of them ends the run with 0 (after the verdict is
// written out); when the close fails and takes the line back, they end it
// as they would have.
[[noreturn]] void RecordPoints(uint8_t points, CheckSite line, CheckSite close) {
  GradingState& g = Grading;
  Number(g.scoreFile, points);
  EndLine(g.scoreFile, line);
  Platform& host = Host();
  host.HoldEndSignals();
  CloseTextFile(g.scoreFile);
  const bool recorded = PendingIoError == 0;
  if (recorded) EndBreaksWith(0);
  host.ReleaseEndSignals(recorded);
  CheckIo(LocationOf(close));
  EndRun(0);
}

[[noreturn]] void AbsentVerdict() {
  GradingState& g = Grading;
  Text(StandardOutput, AbsentBefore);
  Text(StandardOutput, g.contestantFileName);
  Text(StandardOutput, AbsentAfter);
  EndLine(StandardOutput, CheckSite::AbsentLine);
  RecordPoints(0, CheckSite::AbsentScoreLine, CheckSite::AbsentScoreClose);
}

[[noreturn]] void CorrectVerdict() {
  GradingState& g = Grading;
  const uint8_t points = TestPoints[g.testNumber];
  Text(StandardOutput, CorrectName);
  Text(StandardOutput, g.contestantName);
  EndLine(StandardOutput, CheckSite::CorrectNameLine);
  Text(StandardOutput, CorrectTest);
  Number(StandardOutput, g.testNumber);
  Text(StandardOutput, CorrectMiddle);
  Number(StandardOutput, points);
  Text(StandardOutput, Points);
  EndLine(StandardOutput, CheckSite::CorrectTestLine);
  RecordPoints(points, CheckSite::CorrectScoreLine, CheckSite::CorrectScoreClose);
}

[[noreturn]] void IncorrectVerdict() {
  GradingState& g = Grading;
  Text(StandardOutput, IncorrectTest);
  Number(StandardOutput, g.testNumber);
  Text(StandardOutput, IncorrectAfter);
  EndLine(StandardOutput, CheckSite::IncorrectTestLine);
  Text(StandardOutput, ContestantGot);
  Number(StandardOutput, g.contestantValue);
  EndLine(StandardOutput, CheckSite::IncorrectContestantLine);
  Text(StandardOutput, ReferenceHas);
  Number(StandardOutput, g.referenceValue);
  EndLine(StandardOutput, CheckSite::IncorrectReferenceLine);
  RecordPoints(0, CheckSite::IncorrectScoreLine, CheckSite::IncorrectScoreClose);
}

// Whether the score file surely does not exist; when the host cannot tell,
// it counts as existing, so that it is never created over.
bool ScoreFileIsMissing() {
  bool exists = true;
  return Host().Exists(Grading.scoreFile.name, exists) == 0 && !exists;
}

// A score file that is the reference (a link of one name to the other) is
// refused as a file that may not be written, before anything is written or
// cut: the line is the score file's own. (The host's open refuses a
// symbolic link already.)
uint16_t RefuseOtherFiles(uint16_t handle) {
  Platform& host = Host();
  FileIdentity score = {};
  uint16_t code = host.Identify(handle, score);
  if (code != 0) return code;
  const uint16_t reference = Grading.referenceFile.handle;
  if (reference < FirstOwnHandle) return 0;
  FileIdentity other = {};
  code = host.Identify(reference, other);
  if (code != 0) return code;
  // A host may know no identity of what is no disk file: only two disk
  // files are compared.
  const bool same =
      score.regular && other.regular && other.volume == score.volume && other.index == score.index;
  return same ? DosAccessDenied : 0;
}

uint16_t OpenScoreHandle(TextFile& file) { return OpenTextHandleChecked(file, RefuseOtherFiles); }

// The score file, opened for appending, or created when it does not exist.
// Other runs may make it at any moment: whenever it turns out to exist
// after all, it is opened for appending once more, and never emptied. A
// program that rotates it may take it away again as soon as it is there:
// an open that then finds nothing is followed by a create once more, as
// often as the open retries a name that holds another file.
void OpenScoreFile() {
  constexpr int MostRounds = 16;
  TextFile& score = Grading.scoreFile;
  OpenForAppending(score);
  uint16_t code = TakeIoResult();
  if (code == 0) return;
  for (int rounds = 1;; ++rounds) {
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
    if (PendingIoError != DosFileNotFound || rounds == MostRounds) break;
    code = TakeIoResult();
  }
  CheckIo(LocationOf(CheckSite::ScoreOpen));
}

// The grading run past its stack check. Its texts are made on the stack,
// so it is a frame of its own, entered only once the check has passed.
[[noreturn]] __attribute__((noinline)) void GradeTest() {
  GradingState& g = Grading;

  g.contestantFileName = ShortString::Of("ruv.out");
  g.contestantName = GetArgument(2);
  g.testDesignator = GetArgument(1);

  const char testChar = g.testDesignator.length != 0 ? g.testDesignator.chars[0] : '\0';
  uint16_t errorPosition = 0;
  g.testNumber =
      static_cast<uint8_t>(ParseWholeNumber(ShortString::OfChar(testChar), errorPosition));

  BindTextFile(g.referenceFile,
               ShortString::Join(ShortString::OfChar(testChar), ShortString::Of(".OUT")));
  OpenForReading(g.referenceFile);
  CheckIo(LocationOf(CheckSite::ReferenceOpen));

  BindTextFile(g.scoreFile, ShortString::Of("PUNCTAJ.TXT"));
  g.scoreFile.openRoutine = OpenScoreHandle;
  OpenScoreFile();

  BindTextFile(g.contestantFile, g.contestantFileName);
  const AnswerGrade grade = GradeAnswers(g.contestantFile, g.referenceFile, &g.scoreFile);
  if (grade.verdict == AnswerVerdict::Absent) AbsentVerdict();
  if (grade.verdict == AnswerVerdict::Failed) CheckIo(LocationOf(grade.site));
  g.contestantValue = grade.contestantValue;
  g.referenceValue = grade.referenceValue;
  if (grade.verdict == AnswerVerdict::Correct) CorrectVerdict();
  IncorrectVerdict();
}

}  // namespace

void RunGrading() {
  // The stack is checked before start-up too: start-up's own calls on the
  // system need stack that a very small one does not have, and such a run
  // must end with 202 as well, not by the system's signal.
  CheckStackRoom(WorkingStorage);
  StartRun();
  Grading = {};
  CheckStackRoom(WorkingStorage);
  GradeTest();
}

}  // namespace ruv
