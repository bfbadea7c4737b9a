// ruv-grade-contest on Windows: the command line is taken as the system
// holds it, in UTF-16 (wmain), and handed on as UTF-8.
#include <string>
#include <vector>

#include "contest/contest_runner.h"
#include "contest/wide_names.h"
#include "contest/win32_contest_host.h"

int wmain(int argc, wchar_t** argv) {
  ruv::contest::CatchWin32Interrupts();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(ruv::contest::Utf8OfWide(argv[i]));
  return ruv::contest::EndWin32Report(
      ruv::contest::RunContest(ruv::contest::Win32ContestHost(), arguments));
}
