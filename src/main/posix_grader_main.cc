// The grader's entry point on POSIX hosts.
#include <new>

#include "grader/grading_run.h"
#include "platform/posix_platform.h"
#include "platform/read_ahead.h"

namespace {

// The host and the read-ahead in front of it live in static storage and are
// made once, here, in place: a function-local static would need a guard,
// and the guard brings in the C++ runtime's exception support, whose pool
// is allocated from the heap before main.
alignas(ruv::ReadAheadPlatform) unsigned char readAheadStorage[sizeof(ruv::ReadAheadPlatform)];
alignas(ruv::PosixPlatform) unsigned char hostStorage[sizeof(ruv::PosixPlatform)];

}  // namespace

int main(int argc, char** argv) {
  auto* host = new (hostStorage) ruv::PosixPlatform(argc, argv);
  auto* readAhead = new (readAheadStorage) ruv::ReadAheadPlatform(*host);
  ruv::UseHost(*readAhead);
  ruv::RunGrading();
}
