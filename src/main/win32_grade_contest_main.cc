// ruv-grade-contest on Windows.
#include <string>
#include <vector>

#include "contest/contest_runner.h"
#include "contest/win32_contest_host.h"

int main(int argc, char** argv) {
  ruv::contest::CatchWin32Interrupts();
  return ruv::contest::RunContest(ruv::contest::Win32ContestHost(),
                                  std::vector<std::string>(argv + 1, argv + argc));
}
