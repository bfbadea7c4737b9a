// The pending I/O error code.
#include "textio/pending_io.h"

namespace ruv {

uint16_t PendingIoError = 0;

uint16_t TakeIoResult() {
  uint16_t code = PendingIoError;
  PendingIoError = 0;
  return code;
}

}  // namespace ruv
