// The log of the contestants graded so far, one line each, appended and put
// on disk as each one ends, from which a stopped contest is resumed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "contest/steps/contestant_grading.h"

namespace ruv::contest {

inline constexpr char kGradedLogName[] = "graded.log";

// One line, ended by a line feed, that holds everything of a contestant's
// grading that the sheets show, and what it was graded from.
std::string GradedLogLine(const GradedContestant& graded);

// What a log was begun for, kept in its first line, so that a resume never
// grades on into the log of another contest or of another grader, or of one
// changed since.
struct LogHeading {
  // Check sums: of the contest (its place, its references and its
  // contestants, as the runner puts them in identity), and of the grader's
  // bytes.
  std::string contestSum;
  std::string grader;  // the grader's path
  std::string graderSum;
  std::string began;  // when the grading began, as the sheets show it
  // The settings that change verdicts: the runs' time limit.
  int timeLimitSeconds = 60;
};

// A log begun by an older runner: one that kept neither the grader nor
// when the grading began (whose first line was "contest", a tab and a check
// sum alone), or one that kept neither the time limit nor what each
// contestant was graded from.
enum class OlderLog { None, WithoutGrader, WithoutTimeLimit };

// A check sum of bytes, as hexadecimal digits.
std::string CheckSum(const std::string& bytes);

// The log's first line, ended by a line feed.
std::string LogHeadingLine(const LogHeading& heading);

// The heading of a log. Nothing when its first line is none: no log of this
// program, or one begun by an older runner, which older tells apart.
std::optional<LogHeading> ReadLogHeading(const std::string& log, OlderLog* older);

// Every whole line of a log; a line cut short, or that is no line of the
// log, is left out, so that its contestant is graded again.
std::vector<GradedContestant> ReadGradedLog(const std::string& log);

}  // namespace ruv::contest
