// The contest runner's host on Windows.
#pragma once

#include "contest/contest_host.h"

namespace ruv::contest {

// Puts in place the console handler that turns Ctrl-C and Ctrl-Break into
// the runner's interrupt; once, before the host is used.
void CatchWin32Interrupts();

// The runner's exit status: the one given, or as WithReportFault makes it
// when a write on standard output failed.
int EndWin32Report(int status);

ContestHost& Win32ContestHost();

}  // namespace ruv::contest
