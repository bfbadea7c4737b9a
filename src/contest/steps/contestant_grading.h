// Grading one contestant: each test in turn, in the contestant's own
// results directory with a fresh score file, the grader run once per test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "contest/host/contest_host.h"
#include "contest/results/contest_results.h"
#include "contest/steps/contest_plan.h"

namespace ruv::contest {

struct GradingSettings {
  std::string grader;  // a full path
  int timeLimitSeconds = 60;
  // A directory of the worker's own on the results' file system, for the
  // files that each run is given.
  std::string spares;
  // Called after each run, for the progress shown.
  std::function<void()> afterRun = [] {};
  // Whether to start no more runs: the results directory failed for
  // another contestant.
  std::function<bool()> halted = [] { return false; };
};

// What one contestant's grading came to, and what the problem list says of
// it, in the order of its tests.
struct GradedContestant {
  ContestantResult result;
  std::vector<std::string> problems;
  int notGraded = 0;
  // Outputs graded absent as links or no regular files.
  int deniedOutputs = 0;
  // Grading stopped at an interrupt, or as the results directory failed,
  // before every test was run.
  bool stopped = false;
  // A check sum of what the contestant was graded from: each output as its
  // run was given it (its bytes), or how it was none (OutputsSum).
  std::string outputsSum;
  // Writing into the results directory failed (a full disk, a disk made
  // read-only): the file and the system's reason. The grading stopped
  // there, and what it came to is not to be kept.
  std::string resultsFailure;
};

// Grades the contestant in work, a directory that must not exist yet. A
// run not counted while the results directory has no room is told as that
// directory's failure, never as the grader's.
GradedContestant GradeContestant(ContestHost& host, const ContestPlan& plan,
                                 const PlannedContestant& contestant, const std::string& work,
                                 const GradingSettings& settings);

// The check sum that a grading of the contestant now would keep as its
// outputsSum, the outputs read as they are.
std::string OutputsSum(ContestHost& host, const PlannedContestant& contestant);

// The check of the references before the first run: reads each reference
// of the plan once into its referenceBytes, grades it against itself (as
// the answer too, in a directory of its own in scratch), and returns the
// faults found, in test order: a reference that cannot be read or holds no
// whole number, a grader that does not start or does not grade a reference
// right. Sets stopped, with the check left unfinished, at an interrupt.
std::vector<std::string> CheckReferences(ContestHost& host, ContestPlan& plan,
                                         const GradingSettings& settings,
                                         const std::string& scratch, bool* stopped);

// The verdict of a run that counted, from what the grader printed on the
// contestant's test and the points its score line gave; false when it
// printed something else. A verdict that does not fit the run (of another
// test, naming another contestant, points the test is not worth by the
// task's table, absent when the run was given an output as ruv.out, or
// grading one when it was given none) is none either: misfit then says why.
bool VerdictOfOutput(const std::string& printed, int test, const std::string& name,
                     bool outputGiven, int points, Verdict* verdict, std::string* misfit);

}  // namespace ruv::contest
