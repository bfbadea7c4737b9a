// What a graded contest came to, as the sheets and the standings page show
// it: every contestant with the verdict and points of each test, the list of
// problems, and whether the results are whole.
#pragma once

#include <iterator>
#include <string>
#include <vector>

#include "contest/results/verdicts.h"
#include "grader/test_points.h"

namespace ruv::contest {

// The tests, numbered from 0, each worth what the grader's points table
// (TestPoints) says; the page shows it as each test's maximum.
inline constexpr int kTestCount = static_cast<int>(std::size(TestPoints));

// The line that marks every sheet, and the page, of a contest whose grading was stopped
// (interrupted) before every contestant was graded. (A contestant with a
// run not graded is another thing: no total, and its runs in the problem
// list.)
inline constexpr char kInterruptedMark[] =
    "INTERRUPTED: grading was stopped before every contestant was graded";

struct TestResult {
  int test = 0;
  Verdict verdict = Verdict::NotGraded;
  // The points the line added; 0 for a run not graded.
  int points = 0;
  // For a run not graded: what it did, as the problem list says it
  // ("status 2", "ended by signal 9", "stopped after 60 s").
  std::string note;
};

struct ContestantResult {
  std::string name;
  std::vector<TestResult> tests;  // in test order
  int total = 0;
  // Every test of the contestant was graded.
  bool complete = true;
};

// A contestant's result on a test; nullptr when it has none.
inline const TestResult* ResultOf(const ContestantResult& contestant, int test) {
  for (const TestResult& result : contestant.tests) {
    if (result.test == test) return &result;
  }
  return nullptr;
}

struct ContestResults {
  std::string contestName;
  std::vector<int> tests;                     // the test numbers, in order
  std::vector<ContestantResult> contestants;  // in the sheets' order
  std::vector<std::string> problems;          // the lines of problems.txt
  // The contest was interrupted before every contestant was graded.
  bool incomplete = false;
  // When the grading began, as UTC text ("2026-06-14 09:30 UTC"); empty when
  // not known. Kept from the first run of a resumed grading.
  std::string gradedAt;
};

// A name with its ASCII letters as capitals.
std::string Upper(const std::string& s);

// The order of contestants: names with letters compared as capitals, then
// as they are.
bool ComesBefore(const std::string& a, const std::string& b);

}  // namespace ruv::contest
