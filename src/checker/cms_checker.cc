// The CMS checker: its arguments, its outcome and its message.
#include "checker/cms_checker.h"

#include "checker/checker_output.h"
#include "checker/verdict.h"

namespace ruv {
namespace {

constexpr char CmsUsage[] = "usage: checker input correct_output contestant_output";

// The outcome and the message; a failed write of either leaves the
// evaluation without them, so it fails too.
uint8_t Evaluated(const char* outcome, const ShortString& message) {
  const uint16_t written = WriteToHandle(StandardOutputHandle, TextOf(outcome));
  if (WriteToHandle(StandardErrorHandle, message) != 0 || written != 0) return CmsFailed;
  return CmsEvaluated;
}

}  // namespace

uint8_t RunCmsChecker(int argc, const char* const argv[], JudgeFilesPlatform& files) {
  if (argc != 4 && argc != 5) {
    WriteToHandle(StandardErrorHandle, TextOf(CmsUsage));
    return CmsFailed;
  }
  const AnswerGrade grade = GradeOutputFile(files, argv[2], argv[3]);
  switch (JudgementOf(grade)) {
    case Judgement::Accepted: return Evaluated("1.0\n", TextOf("translate:success"));
    // The message names no number: the judge's would tell the contestant
    // the answer.
    case Judgement::WrongAnswer: return Evaluated("0.0\n", TextOf("translate:wrong"));
    case Judgement::NoAnswer: return Evaluated("0.0\n", DescribeGrade(grade));
    case Judgement::JudgeError: break;
  }
  WriteToHandle(StandardErrorHandle, DescribeGrade(grade));
  return CmsFailed;
}

}  // namespace ruv
