// The grader's entry point on Windows.
#include "grader/grading_run.h"
#include "platform/win32_platform.h"

int main() {
  static ruv::Win32Platform host;
  ruv::UseHost(host);
  ruv::RunGrading();
}
