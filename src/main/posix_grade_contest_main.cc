// ruv-grade-contest on POSIX systems.
#include <string>
#include <vector>

#include "contest/host/posix_contest_host.h"
#include "contest/steps/contest_runner.h"

// Catches interrupts before the contest runs, then turns the run's result into the exit status.
int main(int argc, char** argv) {
  ruv::contest::CatchPosixInterrupts();
  using namespace ruv::contest;
  int status = RunContest(PosixContestHost(), std::vector<std::string>(argv + 1, argv + argc));
  EndPosixRuns();
  // A hangup changes only an interrupted run's status; any other result stands, even if a hangup
  // came.
  if (status == kInterrupted && InterruptedByHangup()) status = kHungUp;
  return WithReportFault(PosixContestHost(), status, PosixReportFault());
}
