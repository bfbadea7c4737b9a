// The grader's verdict read back from what one run printed and its exit
// status, so that the checkers' verdicts can be held to it.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace ruv::testing {

struct GraderVerdict {
  enum class Kind { Correct, Incorrect, Absent, Failed };
  Kind kind = Kind::Failed;
  // Incorrect: the two numbers of the verdict lines.
  int contestant = 0;
  int reference = 0;
  // Failed: the exit status and the place the report names.
  int code = 0;
  unsigned place = 0;

  bool operator==(const GraderVerdict&) const = default;
};

std::ostream& operator<<(std::ostream& os, const GraderVerdict& v);

// The places of the report for the checks that grading a pair can fail.
inline constexpr unsigned ReferenceOpenPlace = 0x0066;
inline constexpr unsigned ContestantReadPlace = 0x0113;
inline constexpr unsigned ReferenceReadPlace = 0x0139;

// The verdict of a run of the grader on any test for any contestant;
// nothing when its output is none the grader gives.
std::optional<GraderVerdict> ParseGraderRun(int status, const std::string& out);

}  // namespace ruv::testing
