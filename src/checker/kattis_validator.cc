// The Kattis and DOMjudge output validator: its arguments, its exit status
// and its feedback files.
#include "checker/kattis_validator.h"

#include <cstring>

#include "checker/checker_output.h"
#include "checker/verdict.h"
#include "grader/grading_run.h"

namespace ruv {
namespace {

constexpr char KattisUsage[] = "usage: VALIDATOR input answer feedback_dir [test=N] < output";
constexpr char TestFlag[] = "test=";

JoinedPath FeedbackPath;

// A judge error: the message on standard error, and in judgemessage.txt
// when there is a feedback directory to hold it.
uint8_t JudgeError(const ShortString& message, const char* feedback) {
  WriteToHandle(StandardErrorHandle, Joined(message, "\n"));
  if (feedback != nullptr && FeedbackPath.Join(feedback, "judgemessage.txt")) {
    WriteFileAt(FeedbackPath.Text(), Joined("judge error: ", message, "\n"));
  }
  return KattisJudgeError;
}

// Writes one feedback file; a failure is the judge's, told on standard
// error.
bool Feedback(const char* feedback, const char* name, const ShortString& text) {
  if (!FeedbackPath.Join(feedback, name)) {
    WriteToHandle(StandardErrorHandle, TextOf("the feedback directory's path is too long\n"));
    return false;
  }
  const uint16_t code = WriteFileAt(FeedbackPath.Text(), text);
  if (code == 0) return true;
  WriteToHandle(StandardErrorHandle, Joined("cannot write ", name, " (code ", code, ")\n"));
  return false;
}

// The test that a flag test=N names, 0 to 9, or -1 when it names none.
int TestOfFlag(const char* flag) {
  if (std::strncmp(flag, TestFlag, sizeof TestFlag - 1) != 0) return -1;
  const char* digit = flag + sizeof TestFlag - 1;
  if (digit[0] < '0' || digit[0] > '9' || digit[1] != '\0') return -1;
  return digit[0] - '0';
}

}  // namespace

uint8_t RunKattisValidator(int argc, const char* const argv[], JudgeFilesPlatform& files) {
  if (argc < 4) return JudgeError(TextOf(KattisUsage), nullptr);
  const char* answer = argv[2];
  const char* feedback = argv[3];
  int test = -1;
  for (int i = 4; i < argc; ++i) {
    if (argv[i][0] == '\0') continue;
    const int named = TestOfFlag(argv[i]);
    if (named < 0 || test >= 0) {
      return JudgeError(Joined("unknown or repeated flag: ", argv[i]), feedback);
    }
    test = named;
  }

  const AnswerGrade grade = GradeStandardInput(files, answer);
  const ShortString detail = DescribeGrade(grade);
  switch (JudgementOf(grade)) {
    case Judgement::Accepted:
      if (!Feedback(feedback, "judgemessage.txt", Joined("correct: ", detail, "\n"))) break;
      if (test >= 0 && !Feedback(feedback, "score.txt", Joined(TestPoints[test], "\n"))) break;
      return KattisAccepted;
    case Judgement::WrongAnswer:
    case Judgement::NoAnswer:
      if (!Feedback(feedback, "judgemessage.txt", Joined("wrong answer: ", detail, "\n"))) break;
      if (!Feedback(feedback, "teammessage.txt",
                    Joined("wrong answer: ", DescribeForContestant(grade), "\n"))) {
        break;
      }
      return KattisWrongAnswer;
    case Judgement::JudgeError: return JudgeError(detail, feedback);
  }
  return KattisJudgeError;
}

}  // namespace ruv
