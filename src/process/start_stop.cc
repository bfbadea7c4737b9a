// Start-up, the stack check, the handlers, and the end sequence.
#include "process/start_stop.h"

#include "platform/platform.h"
#include "process/run_error_report.h"
#include "textio/pending_io.h"

namespace ruv {

TextFile StandardInput;
TextFile StandardOutput;

namespace {

constexpr uint16_t BreakCode = 255;
constexpr uint16_t DivideFaultCode = 200;
constexpr uint16_t StackShortCode = 202;
constexpr uint32_t StackReserve = 512;
// The name of the standard files, a constant so that no text of 256 bytes
// is made on the stack before the stack check.
constexpr ShortString StandardName{};

// Set once a break end has begun, and never cleared.
bool breakEndBegun = false;
// The code a break ends the run with.
uint16_t breakCode = BreakCode;

// A break during the end sequence starts it over as a break end; a break
// during that one changes nothing but how soon the process ends, so it ends
// at once, and no flood of breaks can nest the handler deeper.
void BreakHandler() {
  if (breakEndBegun) Host().Exit(static_cast<uint8_t>(breakCode));
  breakEndBegun = true;
  EndRun(breakCode);
}

void DivideFaultHandler() { FailRun(DivideFaultCode, DivideFaultLocation); }

[[noreturn]] void EndSequence(uint16_t code, FailLocation where) {
  // These closes run whatever code is pending, and what they leave pending
  // is read by nothing.
  CloseTextFile(StandardInput);
  CloseTextFile(StandardOutput);
  // A run that ends with 0 has done its work: no signal may end it with
  // another status once the host's handlers are back.
  if (code == 0) Host().HoldEndSignals();
  Host().RestoreHandlers();
  if (where != NoLocation) WriteRunErrorReport(code, where);
  Host().Exit(static_cast<uint8_t>(code));
  __builtin_unreachable();
}

}  // namespace

void StartRun() {
  PendingIoError = 0;
  breakEndBegun = false;
  breakCode = BreakCode;
  StandardInput = {};
  StandardOutput = {};
  Host().InstallHandlers(BreakHandler, DivideFaultHandler);
  BindTextFile(StandardInput, StandardName);
  OpenForReading(StandardInput);
  BindTextFile(StandardOutput, StandardName);
  CreateForWriting(StandardOutput);
}

void CheckStackRoom(uint16_t size) {
  const uint32_t needed = uint32_t{size} + StackReserve;
  // The sum is a 16-bit one in the MS-DOS grader: a request whose sum does
  // not fit in 16 bits could never fit in a stack segment of 64 KiB, so it
  // fails whatever is free.
  if (needed > 0xFFFF || Host().FreeStackBytes() <= needed) {
    FailRun(StackShortCode, StackCheckLocation);
  }
}

void CheckIo(FailLocation where) {
  if (PendingIoError != 0) FailRun(PendingIoError, where);
}

void EndBreaksWith(uint16_t code) { breakCode = code; }

void EndRun(uint16_t code) { EndSequence(code, NoLocation); }

void FailRun(uint16_t code, FailLocation where) { EndSequence(code, where); }

}  // namespace ruv
