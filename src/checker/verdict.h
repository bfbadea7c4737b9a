// What a checker makes of one pair of answers: the grader's own grading of
// the contestant's output against the judge's answer, the judgement that
// every judge's protocol speaks in its own words, and the texts that tell it.
//
// The judge's answer plays the reference and the contestant's output plays
// ruv.out: the answer is opened first, then the output, and the output's
// number is read before the answer's, so the verdict is the one ruv-grader
// gives for the same two files.
#pragma once

#include <cstdint>

#include "checker/judge_files.h"
#include "grader/answers.h"
#include "textio/short_string.h"

namespace ruv {

// Grades the output file against the answer file, both named by the judge.
// A failed open of the answer is Failed at ReferenceOpen, with its code; the
// output is then opened and both are read by the grader's GradeAnswers, so
// an output that cannot be opened is what the grader makes of it (Absent).
// Leaves no code pending.
AnswerGrade GradeOutputFile(JudgeFilesPlatform& files, const char* answerPath,
                            const char* outputPath);

// The same with the output on standard input, read ahead: the output is
// always there, so it is read by the grader's ReadAnswers, never Absent.
AnswerGrade GradeStandardInput(JudgeFilesPlatform& files, const char* answerPath);

enum class Judgement : uint8_t {
  Accepted,
  WrongAnswer,
  // The output has no number to compare: absent, or a text that is no
  // number.
  NoAnswer,
  // The judge's side failed: its answer cannot be opened or read or holds
  // no number, or reading the output failed.
  JudgeError,
};

Judgement JudgementOf(const AnswerGrade& grade);

// What the judges see, one line of printable ASCII with no line end: the two
// numbers as the grader compared them ("Tu:42 OK:17"), or what failed and
// its code. Nothing of the output's own bytes is shown.
ShortString DescribeGrade(const AnswerGrade& grade);

// What the contestant may see: the same, less the judge's number.
ShortString DescribeForContestant(const AnswerGrade& grade);

}  // namespace ruv
