// Running the whole grader on the in-memory host.
#include "support/fake_world.h"

#include "grader/grading_run.h"

namespace ruv::testing {

int RunGrader(FakePlatform& host) {
  PendingIoError = 0;
  return host.Run([] { RunGrading(); });
}

}  // namespace ruv::testing
