// The pending I/O error code and the I/O check.
#include "textio/pending_io.h"

#include "process/end_run.h"

namespace ruv {

uint16_t PendingIoError = 0;

uint16_t TakeIoResult() {
  uint16_t code = PendingIoError;
  PendingIoError = 0;
  return code;
}

void CheckIo(FailLocation where) {
  if (PendingIoError != 0) FailRun(PendingIoError, where);
}

}  // namespace ruv
