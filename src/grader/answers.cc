// The steps of grading one answer against the reference.
#include "grader/answers.h"

#include "textio/pending_io.h"
#include "textio/whole_number.h"

namespace ruv {
namespace {

// The answer's first whole number, kept as its low 16 bits.
int16_t ReadAnswer(TextFile& file) {
  const int32_t value = ReadWholeNumber(file);
  SkipRestOfLine(file);
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

}  // namespace

AnswerGrade GradeAnswers(TextFile& contestant, TextFile& reference) {
  OpenForReading(contestant);
  if (const uint16_t code = TakeIoResult()) {
    return {AnswerVerdict::Absent, 0, 0, code, CheckSite::ContestantRead};
  }
  return ReadAnswers(contestant, reference);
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
