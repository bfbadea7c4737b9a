// The grading run: one test of one contestant, from the command line to the
// verdict on standard output and the points line in the score file.
#pragma once

#include "grader/test_points.h"

namespace ruv {

// Starts the process frame, grades, and ends the process; never returns.
[[noreturn]] void RunGrading();

}  // namespace ruv
