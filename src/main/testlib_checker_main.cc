// The testlib-protocol checker's entry point.
#include "checker/testlib_checker.h"
#include "main/checker_host.h"
#include "platform/platform.h"

// Starts the checker's host, runs the testlib checker on it and exits with its result.
int main(int argc, char** argv) {
  ruv::JudgeFilesPlatform& files = ruv::StartCheckerHost(argc, argv);
  ruv::Host().Exit(ruv::RunTestlibChecker(argc, argv, files));
}
