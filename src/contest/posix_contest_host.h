// The contest runner's host on POSIX systems.
#pragma once

#include "contest/contest_host.h"

namespace ruv::contest {

// Puts in place the handlers that turn SIGINT and SIGTERM into the
// runner's interrupt; once, before the host is used.
void CatchPosixInterrupts();

ContestHost& PosixContestHost();

}  // namespace ruv::contest
