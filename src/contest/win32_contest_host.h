// The contest runner's host on Windows.
#pragma once

#include "contest/contest_host.h"

namespace ruv::contest {

// Puts in place the console handler that turns Ctrl-C and Ctrl-Break into
// the runner's interrupt; once, before the host is used.
void CatchWin32Interrupts();

ContestHost& Win32ContestHost();

}  // namespace ruv::contest
