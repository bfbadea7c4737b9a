// The Kattis and DOMjudge output validator's entry point.
#include "checker/kattis_validator.h"
#include "main/checker_host.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  ruv::JudgeFilesPlatform& files = ruv::StartCheckerHost(argc, argv);
  ruv::Host().Exit(ruv::RunKattisValidator(argc, argv, files));
}
