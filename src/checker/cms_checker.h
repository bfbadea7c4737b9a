// A checker for CMS, run as the task's manager in the sandbox's working
// directory:
//
//   checker input correct_output contestant_output [extra]
//
// The contestant's output is graded against the correct output; the input
// file is never opened and an extra word is ignored. The first line of
// standard output is the outcome, 1.0 or 0.0; standard error holds the
// message alone, in printable ASCII with no line end: translate:success,
// translate:wrong, or what made the output unusable. When the judge's side
// fails (its correct output, a failed read of the contestant's output, the
// call itself) the checker exits with 1 and writes no outcome, which CMS
// takes as an evaluation failure to retry. A failed write of the outcome or
// of the message exits with 1 too; when only the message's write failed,
// the outcome is already on standard output.
#pragma once

#include <cstdint>

#include "checker/judge_files.h"

namespace ruv {

inline constexpr uint8_t CmsEvaluated = 0;
inline constexpr uint8_t CmsFailed = 1;

// Runs the checker; gives its exit status.
uint8_t RunCmsChecker(int argc, const char* const argv[], JudgeFilesPlatform& files);

}  // namespace ruv
