// A checker's hosts on POSIX systems.
#include <new>

#include "main/checker_host.h"
#include "platform/posix_platform.h"
#include "platform/read_ahead.h"

namespace ruv {
namespace {

// Made in place, as the grader's are: a function-local static would need a
// guard from the C++ runtime.
alignas(JudgeFilesPlatform) unsigned char judgeFilesStorage[sizeof(JudgeFilesPlatform)];
alignas(ReadAheadPlatform) unsigned char readAheadStorage[sizeof(ReadAheadPlatform)];
alignas(PosixPlatform) unsigned char hostStorage[sizeof(PosixPlatform)];

}  // namespace

JudgeFilesPlatform& StartCheckerHost(int argc, char** argv) {
  auto* host = new (hostStorage) PosixPlatform(argc, argv);
  PosixPlatform::IgnoreWriteSignals();
  auto* readAhead = new (readAheadStorage) ReadAheadPlatform(*host);
  auto* files = new (judgeFilesStorage) JudgeFilesPlatform(*readAhead);
  UseHost(*files);
  return *files;
}

}  // namespace ruv
