/*
 * Compares the four sheets with exact expected text, for a finished grading and for an interrupted
 * one. Both tests start from the same small results, built in memory without running a grader.
 * Each test gets its own copy, so the second can set incomplete without touching the first.
 */
#include "contest/steps/contest_sheets.h"

#include <gtest/gtest.h>

namespace ruv::contest {
namespace {

// Contestant a is graded in full, 15 + 5 = 20; b has one test not graded and one graded 0, so its
// total must not be shown.
ContestResults TwoContestants() {
  ContestResults results;
  results.tests = {0, 1};
  ContestantResult a{"A_name_longer_than_16", {}, 20, true};
  a.tests = {{0, Verdict::Correct, 15, ""}, {1, Verdict::Correct, 5, ""}};
  ContestantResult b{"b", {}, 0, false};
  b.tests = {{0, Verdict::NotGraded, 0, "status 106"}, {1, Verdict::AbsentNotRegular, 0, ""}};
  results.contestants = {a, b};
  results.problems = {"b test 0: status 106, no score line: no report"};
  return results;
}

TEST(ContestSheets, ShowRunsNotGradedAsNoPointsAndKeepTheirLayout) {
  const ContestResults results = TwoContestants();
  // The 21-character name overruns its 16 columns and pushes its numbers five places right.
  EXPECT_EQ(TotalsSheet(results),
            "contestant         0   1  total\n"
            "A_name_longer_than_16  15   5     20\n"
            "b                  -   0      -\n");
  EXPECT_EQ(ScoresSheet(results),
            "contestant,test 0,test 1,total\r\nA_name_longer_than_16,15,5,20\r\nb,,0,\r\n");
  EXPECT_EQ(VerdictsSheet(results),
            "contestant,test 0,test 1\r\nA_name_longer_than_16,correct,correct\r\n"
            "b,not graded: status 106,absent: link or no regular file\r\n");
  EXPECT_EQ(ProblemsSheet(results), "b test 0: status 106, no score line: no report\n");
}

TEST(ContestSheets, MarkIncompleteResultsInEverySheet) {
  ContestResults results = TwoContestants();
  results.incomplete = true;
  const std::string mark = kInterruptedMark;
  // The extra 1 is the line feed after the mark.
  EXPECT_EQ(TotalsSheet(results).substr(TotalsSheet(results).size() - mark.size() - 1),
            mark + "\n");
  // The mark is a row of its own, with as many fields as the others.
  EXPECT_TRUE(ScoresSheet(results).ends_with("\r\n" + mark + ",,,\r\n"));
  EXPECT_TRUE(VerdictsSheet(results).ends_with("\r\n" + mark + ",,\r\n"));
  EXPECT_EQ(ProblemsSheet(results).substr(0, mark.size() + 1), mark + "\n");
}

}  // namespace
}  // namespace ruv::contest
