// A test program for the Windows host's divide fault: it starts the run as
// the grader does, then makes the processor fault, dividing by zero or, with
// an argument, dividing the smallest number by -1. It must end as the
// grader would: status 200 and the report for the divide fault.
#include <cstdlib>

#include "platform/win32_platform.h"
#include "process/start_stop.h"

int main(int argc, char**) {
  static ruv::Win32Platform host;
  ruv::UseHost(host);
  ruv::StartRun();
  const bool overflow = argc > 1;
  const int dividend = overflow ? -2147483647 - 1 : 1;
  const int divisor = overflow ? -1 : 0;
  int quotient = 0;
  // Written out, so that the compiler cannot leave the division away.
  asm volatile("cltd; idivl %2" : "=a"(quotient) : "a"(dividend), "r"(divisor) : "edx");
  return quotient == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
