// What every run of the whole grader on the in-memory host must leave
// behind, whatever failed on the way: the checks shared by the failure
// sweep and the fuzz target of the whole program.
#pragma once

#include <string>

#include "support/fake_platform.h"

namespace ruv::testing {

// What holds for every run, with or without failures: it ended; a failure
// has its one report, written last; the score file holds what it held, cut
// at its mark or not, and at most one whole line of the verdict's points
// (a part of one only when taking it back failed too); no other file
// changed; the score file was created only after the host said it was
// missing. `before` is the world as it was set up, `after` the same world
// once the grader ran on it. Gives "" when the run was sound, else what was
// wrong.
std::string CheckSound(const FakePlatform& before, const FakePlatform& after);

// Holds a run to `clean`, the same world run with no planned failure. With
// one call failing once, one write cut short, or the reads of one file
// failing after some bytes, the run must have the one outcome (exit status,
// standard output, score file) that the decision for that step gives, and
// make no read that the reader does not need; with failures from then on,
// it prints the clean run's verdict (or the absent one, when the answer's
// open failed for the contestant) as far as standard output took it.
std::string CheckAgainstClean(const FakePlatform& before, const FakePlatform& after,
                              const FakePlatform& clean);

// CheckSound, then CheckAgainstClean when clean is given.
std::string CheckRun(const FakePlatform& before, const FakePlatform& after,
                     const FakePlatform* clean = nullptr);

// The reference file's name for a command tail: its first word's first
// character, then ".OUT".
std::string ReferenceNameOf(const std::string& commandTail);

}  // namespace ruv::testing
