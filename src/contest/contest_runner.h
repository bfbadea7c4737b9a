// ruv-grade-contest: grades every contestant of a contest with the grader,
// side by side, and writes the results' sheets and standings page.
#pragma once

#include <string>
#include <vector>

#include "contest/contest_host.h"

namespace ruv::contest {

// Exit statuses.
inline constexpr int kEveryRunGraded = 0;
inline constexpr int kSomeRunNotGraded = 1;
inline constexpr int kCannotGrade = 2;
inline constexpr int kInterrupted = 130;

// Runs the program on its arguments (the program's name left out) and
// returns its exit status.
int RunContest(ContestHost& host, const std::vector<std::string>& arguments);

}  // namespace ruv::contest
