// The grader's entry point on Windows.
#include <new>

#include "grader/grading_run.h"
#include "platform/read_ahead.h"
#include "platform/win32_platform.h"

namespace {

// The host and the read-ahead in front of it live in static storage and are
// made once, here, in place: a function-local static would need a guard
// from the C++ runtime.
alignas(ruv::ReadAheadPlatform) unsigned char readAheadStorage[sizeof(ruv::ReadAheadPlatform)];
alignas(ruv::Win32Platform) unsigned char hostStorage[sizeof(ruv::Win32Platform)];

}  // namespace

int main() {
  auto* host = new (hostStorage) ruv::Win32Platform();
  auto* readAhead = new (readAheadStorage) ruv::ReadAheadPlatform(*host);
  ruv::UseHost(*readAhead);
  ruv::RunGrading();
}
