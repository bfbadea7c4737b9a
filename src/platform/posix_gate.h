// The gate of every call the POSIX host makes on the system, where the
// break key (SIGINT) is noticed.
#pragma once

#include <setjmp.h>
#include <signal.h>

namespace ruv::posix_gate {

// While a call on the system is under way, the break handler jumps out of
// it, so no break can arrive between the check of the flag and a call that
// then blocks.
extern sigjmp_buf breakJump;
extern volatile sig_atomic_t breakPending;
extern volatile sig_atomic_t inCall;

// Hands a noticed break to the program's break routine; never returns.
[[noreturn]] void NoticeBreak();

// Runs one call on the system; a break noticed before or during it goes
// to the break routine instead.
template <typename Call>
long Gated(Call call) {
  if (sigsetjmp(breakJump, 0) != 0) NoticeBreak();
  inCall = 1;
  if (breakPending != 0) NoticeBreak();
  long result = call();
  inCall = 0;
  if (breakPending != 0) NoticeBreak();
  return result;
}

}  // namespace ruv::posix_gate
