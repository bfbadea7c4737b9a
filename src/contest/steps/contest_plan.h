// The plan of a contest: its reference answers, its contestants in grading
// order and the output each test of each one is graded on, found the way
// the grader finds its own files; and every fault that stops the contest
// before its first run.
#pragma once

#include <string>
#include <vector>

#include "contest/host/contest_host.h"
#include "contest/results/contest_results.h"

namespace ruv::contest {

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
  // What the check found that stops nothing, for the problem list: hidden
  // entries of contestants/ skipped, and on Linux the names that a Windows
  // disk cannot hold.
  std::vector<std::string> notes;
};

// The name in a directory's entries that the grader would open for name:
// as spelled, else the first in byte order equal to it ignoring ASCII case;
// nullptr when none.
const DirectoryEntry* FindEntry(const std::vector<DirectoryEntry>& entries,
                                const std::string& name);

// Whether a contestant's name can be handed to the grader as it is.
bool IsGradableName(const std::string& name);

// A name as it may be shown: its letters as they are, in UTF-8; a byte of
// no well-formed letter, a control character or one that turns the text's
// direction becomes '?'.
std::string ShownName(const std::string& name);

// Why a Windows disk cannot hold a file of this name (a device's name, such
// as NUL, con or COM1, with or without an extension, or a name ending in
// '.' or a blank, which Windows cuts off); empty when it can.
std::string WindowsCannotHold(const std::string& name);

ContestPlan PlanContest(ContestHost& host, const std::string& contest);

}  // namespace ruv::contest
