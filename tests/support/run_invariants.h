// What every run of the whole grader on the in-memory host must leave
// behind, whatever failed on the way: the checks shared by the failure
// sweep and the fuzz target of the whole program.
#pragma once

#include <string>

#include "support/fake_platform.h"

namespace ruv::testing {

// Checks one run. `before` is the world as it was set up, `after` the same
// world once the grader ran on it. `clean`, when given, is the same world run
// with no planned fault; the run is then held to it: the same verdict (or
// the absent one, when the contestant's open was made to fail), and no change
// at all where a failure goes unreported. Gives "" when the run was sound,
// else what was wrong.
std::string CheckRun(const FakePlatform& before, const FakePlatform& after,
                     const FakePlatform* clean = nullptr);

// The reference file's name for a command tail: its first word's first
// character, then ".OUT".
std::string ReferenceNameOf(const std::string& commandTail);

}  // namespace ruv::testing
