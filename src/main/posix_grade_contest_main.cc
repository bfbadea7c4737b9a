// ruv-grade-contest on POSIX systems.
#include <string>
#include <vector>

#include "contest/contest_runner.h"
#include "contest/posix_contest_host.h"

// Runs a contest with the arguments after the program's name, catching interrupts before it starts
// and passing its status through EndPosixRuns on return.
int main(int argc, char** argv) {
  ruv::contest::CatchPosixInterrupts();
  const int status = ruv::contest::RunContest(ruv::contest::PosixContestHost(),
                                              std::vector<std::string>(argv + 1, argv + argc));
  return ruv::contest::EndPosixRuns(status);
}
