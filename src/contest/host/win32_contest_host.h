// The contest runner's host on Windows.
#pragma once

#include <string>

#include "contest/host/contest_host.h"

namespace ruv::contest {

// Puts in place the console handler that turns Ctrl-C and Ctrl-Break into
// the runner's interrupt; once, before the host is used.
void CatchWin32Interrupts();

// Why a write on standard output failed, in the system's words; empty when
// none did.
std::string Win32ReportFault();

ContestHost& Win32ContestHost();

}  // namespace ruv::contest
