// Running the whole grader on the in-memory host.
#include "support/fake_world.h"

#include "grader/grading_run.h"

namespace ruv::testing {

int RunGrader(FakePlatform& host) { return RunGrader(host, host); }

int RunGrader(FakePlatform& host, Platform& front) {
  PendingIoError = 0;
  return host.Run([] { RunGrading(); }, front);
}

}  // namespace ruv::testing
