// The output validator of the Kattis problem format, as Kattis and DOMjudge
// run it:
//
//   VALIDATOR input answer feedback_dir [flags...] < contestant_output
//
// It grades standard input against the answer file and leaves its feedback
// in the directory: judgemessage.txt for the judges, teammessage.txt for
// the contestant on a wrong answer, and score.txt with the test's points on
// an accepted answer when a flag test=N names the test (a scored problem
// only). The input file is never opened. Empty flags are ignored; any other
// flag is a judge error, so that a mistyped configuration is seen at once.
#pragma once

#include <cstdint>

#include "checker/judge_files.h"

namespace ruv {

inline constexpr uint8_t KattisAccepted = 42;
inline constexpr uint8_t KattisWrongAnswer = 43;
// The judge's own files or the call failed: any status but 42 and 43 is a
// judge error for the judge.
inline constexpr uint8_t KattisJudgeError = 1;

// Runs the validator; gives its exit status.
uint8_t RunKattisValidator(int argc, const char* const argv[], JudgeFilesPlatform& files);

}  // namespace ruv
