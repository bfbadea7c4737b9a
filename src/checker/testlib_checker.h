// A checker that speaks the testlib protocol, as Polygon, Codeforces,
// DMOJ's testlib checkers and ejudge in testlib mode run it:
//
//   CHECKER [--testset T] [--group G] input output answer [result_file [-appes]]
//
// The output file is graded against the answer file; the input file is never
// opened. The exit status is 0 accepted, 1 wrong answer, 2 wrong output
// format (an output that is not there for the contestant, as the grader
// calls it absent, or that holds no number), 3 a failure (the judge's
// answer, the checker's own failure to open the output, such as too many
// open files, or to read it, the call itself, the result file). One
// message line, starting "ok ", "wrong answer ", "wrong output format " or
// "FAIL ", goes to the result file when one is named (as XML with -appes),
// else to standard error; standard output always gets it too.
#pragma once

#include <cstdint>

#include "checker/judge_files.h"

namespace ruv {

inline constexpr uint8_t TestlibAccepted = 0;
inline constexpr uint8_t TestlibWrongAnswer = 1;
inline constexpr uint8_t TestlibWrongOutputFormat = 2;
inline constexpr uint8_t TestlibFail = 3;

// Runs the checker; gives its exit status.
uint8_t RunTestlibChecker(int argc, const char* const argv[], JudgeFilesPlatform& files);

}  // namespace ruv
