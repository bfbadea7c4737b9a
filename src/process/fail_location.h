// Where a failed check was made, as the run-error report names it, and the
// places of the process frame's own checks.
//
// Each place is a constant of these tables, one per check site, and no
// build or host computes one from its own code, so an operator's log of
// "Runtime error ... at PPPP:OOOO." names the same step whichever build of
// the grader wrote it. Part 0 is the grading run; part 1 is the process
// frame. The grading run's places are in grader/check_sites.h.
#pragma once

#include <cstdint>

namespace ruv {

struct FailLocation {
  uint16_t part;
  uint16_t place;

  // Written out, not defaulted: the checkers' single sources, which hold
  // this file, are C++17.
  friend constexpr bool operator==(FailLocation a, FailLocation b) {
    return a.part == b.part && a.place == b.place;
  }
  friend constexpr bool operator!=(FailLocation a, FailLocation b) { return !(a == b); }
};

// (0, 0) names no place at all and suppresses the report.
inline constexpr FailLocation NoLocation{0, 0};

// The stack check, made where the grading run begins, so in its part.
inline constexpr FailLocation StackCheckLocation{0x0000, 0x0014};
// The divide fault, caught in the process frame.
inline constexpr FailLocation DivideFaultLocation{0x0001, 0x0000};

}  // namespace ruv
