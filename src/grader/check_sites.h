// The grading run's check sites and the one table of their fixed places
// (process/fail_location.h says where the places come from).
#pragma once

#include <cstdint>

#include "process/fail_location.h"

namespace ruv {

enum class CheckSite : uint8_t {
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
};

inline constexpr FailLocation CheckSiteLocations[] = {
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
};

constexpr FailLocation LocationOf(CheckSite site) {
  return CheckSiteLocations[static_cast<uint8_t>(site)];
}

static_assert(sizeof(CheckSiteLocations) / sizeof(CheckSiteLocations[0]) ==
              static_cast<uint8_t>(CheckSite::IncorrectScoreClose) + 1);

}  // namespace ruv
