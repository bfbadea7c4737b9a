// The contest hosts' contract (tests/support/contest_host_contract.cc) run
// against the Win32 host, under Wine: exit 0 when it is kept, else 1 with
// each case that failed.
#include <windows.h>

#include <cstdio>
#include <string>

#include "contest/host/win32_contest_host.h"
#include "support/contest_host_contract.h"

int main() {
  char temp[MAX_PATH];
  // On success the count leaves out the ending null, so it is below the buffer's size; a count at
  // or above it is the size needed, and temp holds no path. The path ends in a backslash, so the
  // name below is appended directly.
  const DWORD n = GetTempPathA(sizeof temp, temp);
  if (n == 0 || n >= sizeof temp) return 1;
  // The process id keeps probes running at the same time out of each other's directory.
  const std::string scratch =
      std::string(temp) + "contest-host-contract-" + std::to_string(GetCurrentProcessId());
  ruv::contest::ContestHost& host = ruv::contest::Win32ContestHost();
  host.RemoveAll(scratch);
  if (!host.MakeDirectory(scratch)) {
    std::fprintf(stderr, "cannot make %s\n", scratch.c_str());
    return 1;
  }
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  const ruv::testing::ContractReport report = ruv::testing::CheckContestHostContract(
      host, {scratch,
             [](const std::string& path, const std::string& target) {
               std::string from = path, to = target;
               for (char& c : from) c = c == '/' ? '\\' : c;
               for (char& c : to) c = c == '/' ? '\\' : c;
               // The kind of link must be chosen when it is made. A missing target gives
               // INVALID_FILE_ATTRIBUTES, which has every bit set, so it gets a directory link: 1
               // | 2 = 3.
               const DWORD directory =
                   GetFileAttributesA(to.c_str()) & FILE_ATTRIBUTE_DIRECTORY ? 1 : 0;
               // 2: SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
               return CreateSymbolicLinkA(from.c_str(), to.c_str(), directory | 2) != 0;
             },
             self});
  host.RemoveAll(scratch);
  for (const std::string& skipped : report.skipped) std::printf("skipped: %s\n", skipped.c_str());
  for (const std::string& failure : report.failures) std::printf("FAILED: %s\n", failure.c_str());
  std::printf("the Win32 contest host: %zu cases failed\n", report.failures.size());
  // Skipped cases are printed but leave the exit status at 0.
  return report.failures.empty() ? 0 : 1;
}
