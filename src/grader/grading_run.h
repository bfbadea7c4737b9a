// The grading run: one test of one contestant, from the command line to the
// verdict on standard output and the points line in the score file.
#pragma once

#include <cstdint>

namespace ruv {

// The points each test is worth, by test number; 100 in all.
inline constexpr uint8_t TestPoints[10] = {15, 5, 5, 5, 5, 10, 10, 15, 15, 15};

// Starts the process frame, grades, and ends the process; never returns.
[[noreturn]] void RunGrading();

}  // namespace ruv
