// What every contest host keeps, as one table of cases run against each:
// the in-memory host, the POSIX host, and the Win32 host under Wine. A
// read tells a file read whole from one not there and from one not read,
// and every change that fails gives a reason.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "contest/host/contest_host.h"

namespace ruv::testing {

struct ContractWorld {
  // An empty directory of the host's to work in (its own separator).
  std::string scratch;
  // Makes a symbolic link at path to target; false when the system cannot
  // (then the cases with a link are skipped).
  std::function<bool(const std::string& path, const std::string& target)> makeLink;
  // A program that can be named to Run (it is never started by the cases).
  std::string program;
};

struct ContractReport {
  std::vector<std::string> failures;  // "case: what went wrong"
  std::vector<std::string> skipped;   // "case: why"
};

ContractReport CheckContestHostContract(contest::ContestHost& host, const ContractWorld& world);

}  // namespace ruv::testing
