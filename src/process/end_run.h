// Start-up, the stack check, and the one end sequence of every run.
#pragma once

#include <cstdint>

#include "process/fail_location.h"
#include "textio/text_file.h"

namespace ruv {

// The text files bound to the process's standard input and output.
extern TextFile StandardInput;
extern TextFile StandardOutput;

// The code and place the run is ending with, set as the end sequence starts.
extern uint16_t EndCode;
extern FailLocation EndLocation;

// Zeroes every variable of the program, installs the break and divide-fault
// handlers, and opens StandardInput and StandardOutput on the empty name.
void StartRun();

// Returns when the stack has room for size bytes and a reserve of 512;
// otherwise ends the run with 202 at the given place.
void CheckStackRoom(uint16_t size, FailLocation where);

// The end sequence with no location: no report.
[[noreturn]] void EndRun(uint16_t code);

// The end sequence with the place of a failed check: the run-error report
// follows everything written to StandardOutput.
[[noreturn]] void FailRun(uint16_t code, FailLocation where);

}  // namespace ruv
