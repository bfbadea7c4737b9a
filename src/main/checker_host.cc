// A checker's hosts: the system's own (Win32 on Windows, else POSIX), the
// read-ahead in front of it, and the judge's files in front of that.
#include "main/checker_host.h"

#include <new>

#include "platform/read_ahead.h"
#if defined(_WIN32)
#include "platform/win32_platform.h"
#else
#include "platform/posix_platform.h"
#endif

namespace ruv {
namespace {

#if defined(_WIN32)
using SystemPlatform = Win32Platform;
#else
using SystemPlatform = PosixPlatform;
#endif

// Made in place, as the grader's are: a function-local static would need a
// guard from the C++ runtime.
alignas(JudgeFilesPlatform) unsigned char judgeFilesStorage[sizeof(JudgeFilesPlatform)];
alignas(ReadAheadPlatform) unsigned char readAheadStorage[sizeof(ReadAheadPlatform)];
alignas(SystemPlatform) unsigned char hostStorage[sizeof(SystemPlatform)];

}  // namespace

JudgeFilesPlatform& StartCheckerHost([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#if defined(_WIN32)
  // The command line is the system's own; the arguments come from main.
  auto* host = new (hostStorage) Win32Platform();
#else
  auto* host = new (hostStorage) PosixPlatform(argc, argv);
  PosixPlatform::IgnoreWriteSignals();
  // A judge may run a checker under a filter of system calls (DMOJ's lets
  // statfs through, not fstatfs).
  host->AskFileSystemsByPath();
#endif
  auto* readAhead = new (readAheadStorage) ReadAheadPlatform(*host);
  auto* files = new (judgeFilesStorage) JudgeFilesPlatform(*readAhead);
  UseHost(*files);
  return *files;
}

}  // namespace ruv
