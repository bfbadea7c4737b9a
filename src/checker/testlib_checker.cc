// The testlib-protocol checker: its arguments, its exit status and where its
// message goes.
#include "checker/testlib_checker.h"

#include <cstring>

#include "checker/checker_output.h"
#include "checker/verdict.h"

namespace ruv {
namespace {

constexpr char TestlibUsage[] =
    "usage: CHECKER [--testset T] [--group G] input output answer [result_file [-appes]]";

struct Outcome {
  uint8_t status;
  const char* prefix;  // of the message line
  const char* xml;     // the outcome's name in the XML result
};

// The rows stand in the order of the status values 0 to 3 and are picked by position, so a row
// moved or inserted would change which verdict is told.
constexpr Outcome Outcomes[] = {
    {TestlibAccepted, "ok ", "accepted"},
    {TestlibWrongAnswer, "wrong answer ", "wrong-answer"},
    {TestlibWrongOutputFormat, "wrong output format ", "presentation-error"},
    {TestlibFail, "FAIL ", "fail"},
};

const Outcome& OutcomeOf(Judgement judgement) {
  switch (judgement) {
    case Judgement::Accepted: return Outcomes[0];
    case Judgement::WrongAnswer: return Outcomes[1];
    case Judgement::NoAnswer: return Outcomes[2];
    case Judgement::JudgeError: break;
  }
  // JudgeError, and a value outside the enumeration, end here, so a judgement without a case of
  // its own is told as a failure.
  return Outcomes[3];
}

ShortString MessageLine(const Outcome& outcome, const ShortString& detail) {
  return Joined(outcome.prefix, detail, "\n");
}

// The details are fixed texts and numbers: nothing in them needs escaping.
ShortString XmlResult(const Outcome& outcome, const ShortString& detail) {
  return Joined("<?xml version=\"1.0\" encoding=\"windows-1251\"?><result outcome = \"",
                outcome.xml, "\">", detail, "</result>");
}

bool Is(const char* argument, const char* word) { return std::strcmp(argument, word) == 0; }

struct Call {
  bool valid;
  const char* output;
  const char* answer;
  const char* resultFile;  // or null
  bool xml;
};

Call ParseCall(int argc, const char* const argv[]) {
  int first = 1;
  // Each leading flag is skipped with its value: for CHECKER --testset T in out ans, argc is 6,
  // first goes from 1 to 3 and count is 3. A flag with nothing after it stays and is counted as a
  // plain argument.
  while (first + 1 < argc && (Is(argv[first], "--testset") || Is(argv[first], "--group"))) {
    first += 2;
  }
  const int count = argc - first;
  Call call = {false, nullptr, nullptr, nullptr, false};
  // A refused call keeps resultFile null, so its usage goes to standard error even when a result
  // file was named.
  if (count < 3 || count > 5) return call;
  if (count == 5 && !Is(argv[first + 4], "-appes")) return call;
  call.valid = true;
  call.output = argv[first + 1];
  call.answer = argv[first + 2];
  if (count >= 4) call.resultFile = argv[first + 3];
  call.xml = count == 5;
  return call;
}

}  // namespace

uint8_t RunTestlibChecker(int argc, const char* const argv[], JudgeFilesPlatform& files) {
  const Call call = ParseCall(argc, argv);
  // An invalid call keeps these two values: nothing is graded, and the usage is told as a failure.
  const Outcome* outcome = &Outcomes[3];
  ShortString detail = TextOf(TestlibUsage);
  if (call.valid) {
    const AnswerGrade grade = GradeOutputFile(files, call.answer, call.output);
    outcome = &OutcomeOf(JudgementOf(grade));
    detail = DescribeGrade(grade);
  }
  bool toStandardError = call.resultFile == nullptr;
  if (!toStandardError) {
    const ShortString result =
        call.xml ? XmlResult(*outcome, detail) : MessageLine(*outcome, detail);
    // A failed write turns even an accepted grade into FAIL with status 3, and standard error
    // takes the message in place of the file.
    if (const uint16_t code = WriteFileAt(call.resultFile, result)) {
      outcome = &Outcomes[3];
      detail = Joined("cannot write the result file (code ", code, ")");
      toStandardError = true;
    }
  }
  // The line is built after the write, so that it agrees with the exit status when the write has
  // failed.
  const ShortString line = MessageLine(*outcome, detail);
  if (toStandardError) WriteToHandle(StandardErrorHandle, line);
  WriteToHandle(StandardOutputHandle, line);
  return outcome->status;
}

}  // namespace ruv
