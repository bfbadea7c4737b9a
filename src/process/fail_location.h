// Where a failed check was made, as the run-error report names it, and the
// one table of every check site's fixed location.
//
// The locations never change from build to build or host to host, so an
// operator's log of "Runtime error ... at PPPP:OOOO." always names the same
// step. Part 0 is the grading run; part 1 is the process frame.
#pragma once

#include <cstdint>

namespace ruv {

struct FailLocation {
  uint16_t part;
  uint16_t place;

  friend constexpr bool operator==(FailLocation, FailLocation) = default;
};

// (0, 0) names no place at all and suppresses the report.
inline constexpr FailLocation NoLocation{0, 0};

enum class CheckSite : uint8_t {
  StackRoom,
  ReferenceOpen,
  ScoreOpen,
  ScoreCreate,
  ContestantOpen,
  ContestantRead,
  ReferenceRead,
  AbsentLine,
  AbsentScoreLine,
  AbsentScoreClose,
  CorrectNameLine,
  CorrectTestLine,
  CorrectScoreLine,
  CorrectScoreClose,
  IncorrectTestLine,
  IncorrectContestantLine,
  IncorrectReferenceLine,
  IncorrectScoreLine,
  IncorrectScoreClose,
  DivideFault,
};

inline constexpr FailLocation CheckSiteLocations[] = {
    {0x0000, 0x0014},  // StackRoom
    {0x0000, 0x0066},  // ReferenceOpen
    {0x0000, 0x0097},  // ScoreOpen
    {0x0000, 0x00A8},  // ScoreCreate
    {0x0000, 0x00D4},  // ContestantOpen
    {0x0000, 0x0113},  // ContestantRead
    {0x0000, 0x0139},  // ReferenceRead
    {0x0000, 0x018A},  // AbsentLine
    {0x0000, 0x01A5},  // AbsentScoreLine
    {0x0000, 0x01B4},  // AbsentScoreClose
    {0x0000, 0x01ED},  // CorrectNameLine
    {0x0000, 0x0230},  // CorrectTestLine
    {0x0000, 0x0257},  // CorrectScoreLine
    {0x0000, 0x0266},  // CorrectScoreClose
    {0x0000, 0x029B},  // IncorrectTestLine
    {0x0000, 0x02C4},  // IncorrectContestantLine
    {0x0000, 0x02ED},  // IncorrectReferenceLine
    {0x0000, 0x0308},  // IncorrectScoreLine
    {0x0000, 0x0317},  // IncorrectScoreClose
    {0x0001, 0x0000},  // DivideFault
};

constexpr FailLocation LocationOf(CheckSite site) {
  return CheckSiteLocations[static_cast<uint8_t>(site)];
}

static_assert(sizeof(CheckSiteLocations) / sizeof(CheckSiteLocations[0]) ==
              static_cast<uint8_t>(CheckSite::DivideFault) + 1);

}  // namespace ruv
