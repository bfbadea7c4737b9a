// The contest runner's host on POSIX systems.
#pragma once

#include "contest/contest_host.h"

namespace ruv::contest {

// The exit status after a hangup (SIGHUP), handled as an interrupt.
inline constexpr int kHungUp = 129;

// Puts in place the handlers that turn SIGINT, SIGTERM and SIGHUP into the
// runner's interrupt, handed on to every run's group, and makes the runner
// the reaper of what its runs leave; once, before the host is used.
void CatchPosixInterrupts();

// Ends every process the runs left that is still there, and returns the
// runner's exit status: the one given, or kHungUp for an interrupt that a
// hangup began, or as WithReportFault makes it when a write on standard
// output failed.
int EndPosixRuns(int status);

ContestHost& PosixContestHost();

}  // namespace ruv::contest
