// The grader's entry point on POSIX hosts.
#include "grader/grading_run.h"
#include "platform/posix_platform.h"

int main(int argc, char** argv) {
  static ruv::PosixPlatform host(argc, argv);
  ruv::UseHost(host);
  ruv::RunGrading();
}
