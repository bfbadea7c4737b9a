// What each test is worth: the grader's fixed points table, which its
// score line gives and the contest runner shows as each test's maximum.
// Only constants, so that the runner and the checkers' single sources
// (C++17) may take it as it is.
#pragma once

#include <cstdint>

namespace ruv {

// The points each test is worth, by test number (0 to 9); 100 in all.
inline constexpr uint8_t TestPoints[10] = {15, 5, 5, 5, 5, 10, 10, 15, 15, 15};

}  // namespace ruv
