// ruv-grade-contest on Windows: the command line is taken as the system
// holds it, in UTF-16 (wmain), and handed on as UTF-8.
#include <string>
#include <vector>

#include "contest/host/wide_names.h"
#include "contest/host/win32_contest_host.h"
#include "contest/steps/contest_runner.h"

int wmain(int argc, wchar_t** argv) {
  ruv::contest::CatchWin32Interrupts();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(ruv::contest::Utf8OfWide(argv[i]));
  const int status = ruv::contest::RunContest(ruv::contest::Win32ContestHost(), arguments);
  return ruv::contest::WithReportFault(ruv::contest::Win32ContestHost(), status,
                                       ruv::contest::Win32ReportFault());
}
