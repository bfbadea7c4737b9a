// The hosts a checker runs on, made once in static storage: the system's
// host, the read-ahead in front of it, and the judge's files in front of
// that, which becomes the host in use. The system's host is Win32 on
// Windows, else POSIX, chosen by the preprocessor.
#pragma once

#include "checker/judge_files.h"

namespace ruv {

JudgeFilesPlatform& StartCheckerHost(int argc, char** argv);

}  // namespace ruv
