// Grading a pair of answer files through the grader's own steps, and the
// texts of the verdicts.
#include "checker/verdict.h"

#include "checker/checker_output.h"
#include "textio/pending_io.h"
#include "textio/text_file.h"

namespace ruv {
namespace {

TextFile JudgesAnswer;
TextFile ContestantsOutput;

AnswerGrade FailedAt(CheckSite site, uint16_t code) {
  return {AnswerVerdict::Failed, 0, 0, code, site};
}

// Opens the judge's answer: the first file of a grading, as the reference
// is the grader's. Gives its code.
uint16_t OpenJudgesAnswer(JudgeFilesPlatform& files, const char* path) {
  PendingIoError = 0;
  files.Name(JudgeFile::Answer, path);
  BindTextFile(JudgesAnswer, TextOf(JudgeFilesPlatform::NameOf(JudgeFile::Answer)));
  OpenForReading(JudgesAnswer);
  return TakeIoResult();
}

// The grade, with a code that it leaves pending taken: the grade holds it.
AnswerGrade Settled(const AnswerGrade& grade) {
  TakeIoResult();
  return grade;
}

ShortString WithCode(const char* what, uint16_t code) { return Joined(what, " (code ", code, ")"); }

}  // namespace

AnswerGrade GradeOutputFile(JudgeFilesPlatform& files, const char* answerPath,
                            const char* outputPath) {
  if (const uint16_t code = OpenJudgesAnswer(files, answerPath)) {
    return FailedAt(CheckSite::ReferenceOpen, code);
  }
  files.Name(JudgeFile::Output, outputPath);
  BindTextFile(ContestantsOutput, TextOf(JudgeFilesPlatform::NameOf(JudgeFile::Output)));
  return Settled(GradeAnswers(ContestantsOutput, JudgesAnswer, nullptr));
}

AnswerGrade GradeStandardInput(JudgeFilesPlatform& files, const char* answerPath) {
  if (const uint16_t code = OpenJudgesAnswer(files, answerPath)) {
    return FailedAt(CheckSite::ReferenceOpen, code);
  }
  // The empty name reads standard input; that open asks nothing of the
  // system and cannot fail.
  BindTextFile(ContestantsOutput, ShortString{});
  OpenForReading(ContestantsOutput);
  files.ReadAheadStandardInput();
  return Settled(ReadAnswers(ContestantsOutput, JudgesAnswer));
}

Judgement JudgementOf(const AnswerGrade& grade) {
  switch (grade.verdict) {
    case AnswerVerdict::Correct: return Judgement::Accepted;
    case AnswerVerdict::Incorrect: return Judgement::WrongAnswer;
    case AnswerVerdict::Absent: return Judgement::NoAnswer;
    case AnswerVerdict::Failed: break;
  }
  const bool outputHasNoNumber =
      grade.site == CheckSite::ContestantRead && grade.code == IoBadNumber;
  return outputHasNoNumber ? Judgement::NoAnswer : Judgement::JudgeError;
}

ShortString DescribeGrade(const AnswerGrade& grade) {
  const bool badNumber = grade.code == IoBadNumber;
  switch (grade.verdict) {
    case AnswerVerdict::Correct:
    case AnswerVerdict::Incorrect:
      return Joined("Tu:", grade.contestantValue, " OK:", grade.referenceValue);
    case AnswerVerdict::Absent: return WithCode("the output file cannot be opened", grade.code);
    case AnswerVerdict::Failed: break;
  }
  switch (grade.site) {
    case CheckSite::ReferenceOpen:
      return WithCode("the judge's answer cannot be opened", grade.code);
    case CheckSite::ContestantOpen: return WithCode("opening the output failed", grade.code);
    case CheckSite::ReferenceRead:
      return WithCode(badNumber ? "the judge's answer holds no whole number"
                                : "reading the judge's answer failed",
                      grade.code);
    default:
      return WithCode(badNumber ? "the output holds no whole number" : "reading the output failed",
                      grade.code);
  }
}

ShortString DescribeForContestant(const AnswerGrade& grade) {
  if (grade.verdict == AnswerVerdict::Correct || grade.verdict == AnswerVerdict::Incorrect) {
    return Joined("Tu:", grade.contestantValue);
  }
  return DescribeGrade(grade);
}

}  // namespace ruv
