// The steps of grading one answer against the reference.
#include "grader/answers.h"

#include "platform/platform.h"
#include "textio/pending_io.h"
#include "textio/text_read.h"

namespace ruv {
namespace {

// The handles of the files the run holds when it opens the answer: the
// reference, and the score file or the reference once more.
uint16_t heldHandles[2];

// Whether the answer's handle is on the same file as a handle the run holds.
uint16_t IsHeldFile(const FileIdentity& answer, uint16_t handle, bool& held) {
  FileIdentity other = {};
  const uint16_t code = Host().Identify(handle, other);
  held = code == 0 && other.volume == answer.volume && other.index == answer.index;
  return code;
}

// The open routine of the contestant's file. Its open never waits (for the
// writer of a FIFO, for a device), and only a regular file counts as an
// answer, and only when it is none of the files the run already holds: a
// link to the reference would grade any answer correct. Any other file is
// refused with 5, as a file the contestant may not give.
uint16_t OpenAnswerHandle(TextFile& file) {
  Platform& host = Host();
  file.handle = 0;
  uint16_t code = host.Open(file.name, OpenAccess::ReadOnlyNoWait, file.handle);
  if (code != 0) return code;
  FileIdentity answer = {};
  bool held = false;
  code = host.Identify(file.handle, answer);
  if (code == 0 && !answer.regular) code = DosAccessDenied;
  for (const uint16_t other : heldHandles) {
    if (code == 0 && !held) code = IsHeldFile(answer, other, held);
  }
  if (code == 0 && held) code = DosAccessDenied;
  if (code != 0) {
    host.Close(file.handle);
    return code;
  }
  file.transferRoutine = FillBuffer;
  file.flushRoutine = nullptr;
  file.closeRoutine = CloseTextHandle;
  return 0;
}

// Whatever the contestant's file itself makes of its open (no such file or
// path, access denied, a file in use under another program's lease, a name
// of no file at all) leaves no answer for the contestant. Only the grader's
// own failures end the run: no handle or no memory free, a handle it lost,
// the device or the directory failing (MS-DOS's device errors 19 to 31,
// general failure among them, and the critical errors).
bool IsAbsentAnswer(uint16_t code) {
  constexpr uint16_t FirstDeviceError = 19;  // write-protected
  const bool device = code >= FirstDeviceError && code <= DosGeneralFailure;
  return code != DosTooManyOpenFiles && code != DosInvalidHandle && code != DosNotEnoughMemory &&
         !device && code < DosCriticalErrorBase;
}

// The answer's first whole number, kept as its low 16 bits.
int16_t ReadAnswer(TextFile& file) {
  const int32_t value = ReadWholeNumber(file);
  SkipRestOfLine(file);
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

}  // namespace

AnswerGrade GradeAnswers(TextFile& contestant, TextFile& reference, const TextFile* score) {
  heldHandles[0] = reference.handle;
  heldHandles[1] = score != nullptr ? score->handle : reference.handle;
  contestant.openRoutine = OpenAnswerHandle;
  OpenForReading(contestant);
  const uint16_t code = PendingIoError;
  if (code == 0) return ReadAnswers(contestant, reference);
  if (IsAbsentAnswer(code)) {
    TakeIoResult();
    return {AnswerVerdict::Absent, 0, 0, code, CheckSite::ContestantOpen};
  }
  return {AnswerVerdict::Failed, 0, 0, code, CheckSite::ContestantOpen};
}

AnswerGrade ReadAnswers(TextFile& contestant, TextFile& reference) {
  AnswerGrade grade = {AnswerVerdict::Failed, 0, 0, 0, CheckSite::ContestantRead};
  grade.contestantValue = ReadAnswer(contestant);
  if (PendingIoError != 0) {
    grade.code = PendingIoError;
    return grade;
  }
  grade.referenceValue = ReadAnswer(reference);
  if (PendingIoError != 0) {
    grade.code = PendingIoError;
    grade.site = CheckSite::ReferenceRead;
    return grade;
  }
  grade.verdict = grade.contestantValue == grade.referenceValue ? AnswerVerdict::Correct
                                                                : AnswerVerdict::Incorrect;
  return grade;
}

}  // namespace ruv
