// The CMS checker's entry point.
#include "checker/cms_checker.h"
#include "main/checker_host.h"
#include "platform/platform.h"

// Starts the checker's host, runs the CMS checker and exits with its result.
int main(int argc, char** argv) {
  ruv::JudgeFilesPlatform& files = ruv::StartCheckerHost(argc, argv);
  ruv::Host().Exit(ruv::RunCmsChecker(argc, argv, files));
}
