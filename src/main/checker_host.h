// The hosts a checker runs on, made once in static storage: the system's
// host, the read-ahead in front of it, and the judge's files in front of
// that, which becomes the host in use. CMake picks the POSIX or the Win32
// file.
#pragma once

#include "checker/judge_files.h"

namespace ruv {

JudgeFilesPlatform& StartCheckerHost(int argc, char** argv);

}  // namespace ruv
