// The testlib-protocol checker's entry point. Built with CMS defined, as
// CMS's loader of Polygon packages builds a task's checker (its single
// source holds both protocols), it runs the CMS checker instead, whose
// protocol that loader reads.
#include "checker/cms_checker.h"
#include "checker/testlib_checker.h"
#include "main/checker_host.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  ruv::JudgeFilesPlatform& files = ruv::StartCheckerHost(argc, argv);
#if defined(CMS)
  ruv::Host().Exit(ruv::RunCmsChecker(argc, argv, files));
#else
  ruv::Host().Exit(ruv::RunTestlibChecker(argc, argv, files));
#endif
}
