// The log of the contestants graded so far, one line each, appended and put
// on disk as each one ends, from which a stopped contest is resumed.
#pragma once

#include <string>
#include <vector>

#include "contest/contestant_grading.h"

namespace ruv::contest {

inline constexpr char kGradedLogName[] = "graded.log";

// One line, ended by a line feed, that holds everything of a contestant's
// grading that the sheets show.
std::string GradedLogLine(const GradedContestant& graded);

// The log's first line: what it was begun for (the contest, its references
// and its contestants, as the runner puts them in identity),
// kept as a check sum, so that a resume never grades on into the log of
// another contest, or of the same one since changed.
std::string ContestLogLine(const std::string& identity);

// Whether a log was begun for that identity.
bool LogIsFor(const std::string& log, const std::string& identity);

// Every whole line of a log; a line cut short, or that is no line of the
// log, is left out, so that its contestant is graded again.
std::vector<GradedContestant> ReadGradedLog(const std::string& log);

}  // namespace ruv::contest
