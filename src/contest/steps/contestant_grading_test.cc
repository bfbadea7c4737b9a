/*
 * Runs VerdictOfOutput over a table of grader outputs, all for one contestant and test, and checks
 * what it returns and writes back. The rows cover accepted verdicts, verdicts refused because they
 * do not fit the run, and text that is no verdict. The misfit texts are compared whole, so
 * rewording a message in the function means changing its row here.
 */
#include "contest/steps/contestant_grading.h"

#include <gtest/gtest.h>

namespace ruv::contest {
namespace {

TEST(VerdictOfOutput, KnowsTheGradersThreeVerdictsOfTheRunAndNothingElse) {
  // Each of A12's test 3, worth 5 points.
  const struct {
    const char* printed;
    // The score line's points, passed apart from the printed text, so the two can disagree: a text
    // saying 5 with 15 here is refused over the score line, while 50 in both is refused over the
    // verdict.
    int points;
    bool known;
    // Compared only where known is true; in the other rows it is a filler.
    Verdict verdict;
    // Empty in a row that is not known means the text was not taken for a verdict at all, as with
    // "puncteX" or "hello".
    const char* misfit;
    bool given = true;  // whether the run was given an output as ruv.out
  } cases[] = {
      {"CONCURENT: A12\r\nTESTUL 3 CORECT - 5 puncte\r\n", 5, true, Verdict::Correct, ""},
      {"CONCURENT: A12\r\nTESTUL 3 CORECT - 5 puncte\r\n", 15, false, Verdict::Correct,
       "the score line gives 15 points, and test 3 is worth 5"},
      {"CONCURENT: A12\r\nTESTUL 3 CORECT - 50 puncte\r\n", 50, false, Verdict::Correct,
       "the verdict gives 50 points, and test 3 is worth 5"},
      {"CONCURENT: Somebody-else\r\nTESTUL 3 CORECT - 5 puncte\r\n", 5, false, Verdict::Correct,
       "the verdict names the contestant \"Somebody-else\", not \"A12\""},
      {"CONCURENT: \r\nTESTUL 3 CORECT - 5 puncte\r\n", 5, false, Verdict::Correct,
       "the verdict names the contestant \"\", not \"A12\""},
      {"CONCURENT: A12\r\nTESTUL 9 CORECT - 15 puncte\r\n", 15, false, Verdict::Correct,
       "the verdict is of test 9, not of test 3"},
      {"CONCURENT: A12\r\nTESTUL 3 CORECT - 5 puncteX\r\n", 5, false, Verdict::Correct, ""},
      {"Test 3 INCORECT 0 puncte\r\nNr obtinut    Tu:1\r\n              OK:2\r\n", 0, true,
       Verdict::Incorrect, ""},
      {"Test 4 INCORECT 0 puncte\r\nNr obtinut    Tu:1\r\n              OK:2\r\n", 0, false,
       Verdict::Incorrect, "the verdict is of test 4, not of test 3"},
      {"Test INCORECT 0 puncte\r\nNr obtinut    Tu:1\r\n              OK:2\r\n", 0, false,
       Verdict::Incorrect, "the verdict is of test , not of test 3"},
      {"Test 3 INCORECT 0 puncte\r\nNr obtinut    Tu:1\r\n              OK:2\r\n", 5, false,
       Verdict::Incorrect, "the score line gives 5 points to an incorrect verdict"},
      {"Fisierul de iesire ruv.out  ABSENT! - 0 puncte\r\n", 0, true, Verdict::Absent, "", false},
      {"Fisierul de iesire ruv.out  ABSENT! - 0 puncte\r\n", 5, false, Verdict::Absent,
       "the score line gives 5 points to an absent verdict", false},
      {"Fisierul de iesire ruv.out  ABSENT! - 0 puncte\r\n", 0, false, Verdict::Absent,
       "the verdict says no output was given, and the run was given one"},
      {"CONCURENT: A12\r\nTESTUL 3 CORECT - 5 puncte\r\n", 5, false, Verdict::Correct,
       "the verdict grades an output, and the run was given none", false},
      {"Test 3 INCORECT 0 puncte\r\nNr obtinut    Tu:1\r\n              OK:2\r\n", 0, false,
       Verdict::Incorrect, "the verdict grades an output, and the run was given none", false},
      {"hello\r\n", 0, false, Verdict::Absent, ""},
      {"", 0, false, Verdict::Absent, ""},
  };
  for (const auto& c : cases) {
    // No row expects NotGraded, so an accepted verdict that was never written out fails the
    // comparison below.
    Verdict verdict = Verdict::NotGraded;
    // Starts non-empty to show that the function clears it when there is no misfit to tell.
    std::string misfit = "left over";
    EXPECT_EQ(VerdictOfOutput(c.printed, 3, "A12", c.given, c.points, &verdict, &misfit), c.known)
        << c.printed;
    EXPECT_EQ(misfit, c.misfit) << c.printed;
    if (c.known) {
      EXPECT_EQ(verdict, c.verdict) << c.printed;
    }
  }
}

}  // namespace
}  // namespace ruv::contest
