// The one-line report after a failed check:
// "Runtime error CCC at PPPP:OOOO." and CR LF.
#pragma once

#include <cstdint>

#include "process/fail_location.h"

namespace ruv {

inline constexpr uint16_t RunErrorReportLength = 33;

// Forms the report line for the low 8 bits of code and the location.
void FormatRunErrorReport(uint16_t code, FailLocation where, char (&line)[RunErrorReportLength]);

// Writes the report to the process's standard output in one piece, past
// StandardOutput; failures go unnoticed.
void WriteRunErrorReport(uint16_t code, FailLocation where);

}  // namespace ruv
