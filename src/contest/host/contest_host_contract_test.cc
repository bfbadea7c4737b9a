// The contract of the contest hosts, run against the in-memory host and the
// POSIX host (the Win32 host keeps it under Wine, scripts/test-windows).
#include "support/contest_host_contract.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "contest/host/posix_contest_host.h"
#include "support/fake_contest_host.h"

namespace ruv::testing {
namespace {

// Puts two hosts through the same contract check, each with a scratch directory, a way to make a
// link and a program to run, since how these are come by differs between hosts. ADD_FAILURE
// records a failure without ending the test, so one run shows every broken rule in the report,
// while skipped ones are only printed.
void ExpectKept(const ContractReport& report) {
  for (const std::string& failure : report.failures) ADD_FAILURE() << failure;
  for (const std::string& skipped : report.skipped) std::printf("skipped: %s\n", skipped.c_str());
}

TEST(ContestHostContract, TheInMemoryHostKeepsIt) {
  FakeContestHost host;
  host.PutDirectory("/scratch");
  ExpectKept(
      CheckContestHostContract(host, {"/scratch",
                                      [&host](const std::string& path, const std::string& target) {
                                        host.PutLink(path, target);
                                        return true;
                                      },
                                      host.graderPath}));
}

TEST(ContestHostContract, ThePosixHostKeepsIt) {
  // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the
  // X's.
  char scratch[] = "/tmp/contest-host-contract.XXXXXX";
  ASSERT_NE(mkdtemp(scratch), nullptr);
  contest::ContestHost& host = contest::PosixContestHost();
  ExpectKept(
      CheckContestHostContract(host, {scratch,
                                      [](const std::string& path, const std::string& target) {
                                        // symlink takes the target first, the reverse of this
                                        // function's own order.
                                        return symlink(target.c_str(), path.c_str()) == 0;
                                      },
                                      "/bin/true"}));
  // Reached after contract failures too, as those do not end the test.
  EXPECT_TRUE(host.RemoveAll(scratch));
}

}  // namespace
}  // namespace ruv::testing
