// The I/O check, which ends the run through the process frame. It has a
// file of its own so that a program reading text files without the grader's
// end sequence (the judges' checkers) does not bring that sequence in.
#include "process/end_run.h"
#include "textio/pending_io.h"

namespace ruv {

void CheckIo(FailLocation where) {
  if (PendingIoError != 0) FailRun(PendingIoError, where);
}

}  // namespace ruv
