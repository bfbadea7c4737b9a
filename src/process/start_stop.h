// Start-up, the stack check, the I/O check, and the one end sequence of
// every run.
#pragma once

#include <cstdint>

#include "process/fail_location.h"
#include "textio/text_file.h"

namespace ruv {

// The text files bound to the process's standard input and output.
extern TextFile StandardInput;
extern TextFile StandardOutput;

// Zeroes the process frame's variables and the pending code, installs the
// break and divide-fault handlers, and opens StandardInput and
// StandardOutput on the empty name.
void StartRun();

// Returns when the stack has room for size bytes and a reserve of 512;
// otherwise ends the run with 202 at the stack check's place.
void CheckStackRoom(uint16_t size);

// Returns while no code is pending; otherwise ends the run through FailRun
// with the code, still pending, and the given place of the check.
void CheckIo(FailLocation where);

// From now on a break ends the run with this code instead of 255: 0 once
// the run's work is done and on the disk.
void EndBreaksWith(uint16_t code);

// The end sequence with no location: no report; a run ending with 0 holds
// the end signals (Platform::HoldEndSignals) from before the host's
// handlers are put back to the end.
[[noreturn]] void EndRun(uint16_t code);

// The end sequence with the place of a failed check: the run-error report
// follows everything written to StandardOutput.
[[noreturn]] void FailRun(uint16_t code, FailLocation where);

}  // namespace ruv
