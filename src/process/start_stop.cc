// Start-up, the stack check, the handlers, and the end sequence.
#include "grader/grading_run.h"
#include "platform/platform.h"
#include "process/end_run.h"
#include "process/run_error_report.h"
#include "textio/pending_io.h"

namespace ruv {

TextFile StandardInput;
TextFile StandardOutput;
uint16_t EndCode = 0;
FailLocation EndLocation = NoLocation;

namespace {

constexpr uint16_t BreakCode = 255;
constexpr uint16_t DivideFaultCode = 200;
constexpr uint16_t StackShortCode = 202;
constexpr uint32_t StackReserve = 512;

void BreakHandler() { EndRun(BreakCode); }

void DivideFaultHandler() { FailRun(DivideFaultCode, LocationOf(CheckSite::DivideFault)); }

[[noreturn]] void EndSequence(uint16_t code, FailLocation where) {
  EndCode = code;
  EndLocation = where;
  // These closes run whatever code is pending, and what they leave pending
  // is read by nothing.
  CloseTextFile(StandardInput);
  CloseTextFile(StandardOutput);
  Host().RestoreHandlers();
  if (EndLocation != NoLocation) RunErrorReport(EndCode, EndLocation);
  Host().Exit(static_cast<uint8_t>(EndCode));
  __builtin_unreachable();
}

}  // namespace

void StartRun() {
  PendingIoError = 0;
  EndCode = 0;
  EndLocation = NoLocation;
  StandardInput = {};
  StandardOutput = {};
  Grading = {};
  Host().InstallHandlers(BreakHandler, DivideFaultHandler);
  BindTextFile(StandardInput, ShortString{});
  OpenForReading(StandardInput);
  BindTextFile(StandardOutput, ShortString{});
  CreateForWriting(StandardOutput);
}

void CheckStackRoom(uint16_t size, FailLocation where) {
  const uint32_t needed = uint32_t{size} + StackReserve;
  if (needed > 0xFFFF || Host().FreeStackBytes() <= needed) {
    FailRun(StackShortCode, where);
  }
}

void EndRun(uint16_t code) { EndSequence(code, NoLocation); }

void FailRun(uint16_t code, FailLocation where) { EndSequence(code, where); }

}  // namespace ruv
