// ruv-grade-contest: grades every contestant of a contest with the grader,
// side by side, and writes the results' sheets and standings page.
#pragma once

#include <string>
#include <vector>

#include "contest/host/contest_host.h"

namespace ruv::contest {

// Exit statuses.
inline constexpr int kEveryRunGraded = 0;
inline constexpr int kSomeRunNotGraded = 1;
inline constexpr int kCannotGrade = 2;
// The grading ended as with 0 or 1, its results written, but its report on
// standard output could not be written.
inline constexpr int kReportNotWritten = 3;
inline constexpr int kInterrupted = 130;
// An interrupt that a hangup (SIGHUP) began, on POSIX systems.
inline constexpr int kHungUp = 129;

// Runs the program on its arguments (the program's name left out) and
// returns its exit status.
int RunContest(ContestHost& host, const std::vector<std::string>& arguments);

// The exit status once the report on standard output failed for the reason
// given (empty: it did not), said on standard error: kReportNotWritten for
// a status of 0 or 1, else the status as it is.
int WithReportFault(ContestHost& host, int status, const std::string& reason);

}  // namespace ruv::contest
