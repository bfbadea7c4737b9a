// A checker's hosts on Windows.
#include <new>

#include "main/checker_host.h"
#include "platform/read_ahead.h"
#include "platform/win32_platform.h"

namespace ruv {
namespace {

// Made in place, as the grader's are: a function-local static would need a
// guard from the C++ runtime.
alignas(JudgeFilesPlatform) unsigned char judgeFilesStorage[sizeof(JudgeFilesPlatform)];
alignas(ReadAheadPlatform) unsigned char readAheadStorage[sizeof(ReadAheadPlatform)];
alignas(Win32Platform) unsigned char hostStorage[sizeof(Win32Platform)];

}  // namespace

// The command line is the system's own; the arguments come from main.
JudgeFilesPlatform& StartCheckerHost(int, char**) {
  auto* host = new (hostStorage) Win32Platform();
  auto* readAhead = new (readAheadStorage) ReadAheadPlatform(*host);
  auto* files = new (judgeFilesStorage) JudgeFilesPlatform(*readAhead);
  UseHost(*files);
  return *files;
}

}  // namespace ruv
