// The contest runner's host on POSIX systems.
#pragma once

#include <string>

#include "contest/host/contest_host.h"

namespace ruv::contest {

// Puts in place the handlers that turn SIGINT, SIGTERM and SIGHUP into the
// runner's interrupt, handed on to every run's group, and makes the runner
// the reaper of what its runs leave; once, before the host is used.
void CatchPosixInterrupts();

// Ends every process the runs left that is still there.
void EndPosixRuns();

// Whether the runner's interrupt began with a hangup (SIGHUP).
bool InterruptedByHangup();

// Why a write on standard output failed, in the system's words; empty when
// none did.
std::string PosixReportFault();

ContestHost& PosixContestHost();

}  // namespace ruv::contest
