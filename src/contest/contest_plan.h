// The plan of a contest: its reference answers, its contestants in grading
// order and the output each test of each one is graded on, found the way
// the grader finds its own files; and every fault that stops the contest
// before its first run.
#pragma once

#include <string>
#include <vector>

#include "contest/contest_host.h"

namespace ruv::contest {

inline constexpr int kTestCount = 10;

struct PlannedOutput {
  std::string name;  // empty when the contestant has none for the test
  EntryKind kind = EntryKind::Missing;
};

struct PlannedContestant {
  std::string name;
  std::string directory;
  PlannedOutput outputs[kTestCount];
  // Entries of the directory that are no output of any test, in byte order.
  std::vector<std::string> ignored;
  bool HasOutputs() const;
};

struct ContestPlan {
  std::string referenceDirectory;
  std::string references[kTestCount];  // full paths
  // Each reference's bytes, read once by the check of the references: every
  // run of the contest is given these, whatever becomes of the files.
  std::string referenceBytes[kTestCount];
  std::vector<PlannedContestant> contestants;
  // Every fault found, in the order the check names them.
  std::vector<std::string> faults;
};

// The name in a directory's entries that the grader would open for name:
// as spelled, else the first in byte order equal to it ignoring ASCII case;
// nullptr when none.
const DirectoryEntry* FindEntry(const std::vector<DirectoryEntry>& entries,
                                const std::string& name);

// Whether a contestant's name can be handed to the grader as it is.
bool IsGradableName(const std::string& name);

// A name as it may be shown: bytes that do not print become '?'.
std::string ShownName(const std::string& name);

// The order of contestants: names with letters compared as capitals, then
// as they are.
bool ComesBefore(const std::string& a, const std::string& b);

ContestPlan PlanContest(ContestHost& host, const std::string& contest);

}  // namespace ruv::contest
