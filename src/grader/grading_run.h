// The grading run: one test of one contestant, from the command line to the
// verdict on standard output and the points line in the score file.
#pragma once

#include <cstdint>

#include "textio/short_string.h"
#include "textio/text_file.h"

namespace ruv {

// The points each test is worth, by test number; 100 in all.
inline constexpr uint8_t TestPoints[10] = {15, 5, 5, 5, 5, 10, 10, 15, 15, 15};

// The run's state, one for the life of the process; start-up zeroes it.
struct GradingState {
  ShortString TestDesignator;
  ShortString ContestantName;
  ShortString ContestantFileName;
  uint8_t TestNumber;
  int16_t ContestantValue;
  int16_t ReferenceValue;
  TextFile ReferenceFile;
  TextFile ScoreFile;
  TextFile ContestantFile;
};

extern GradingState Grading;

// Starts the process frame, grades, and ends the process; never returns.
[[noreturn]] void RunGrading();

}  // namespace ruv
