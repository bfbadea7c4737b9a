/*
 * Checks that what the log's writers produce is read back the same, and that damaged lines are
 * refused. Contestants and headings are built in memory, turned into text and read again, with
 * nothing put on disk. Comparing GradedLogLine of both sides covers every field that the log
 * keeps. Cuts are tried at every length, because a log may stop at any byte.
 */
#include "contest/steps/graded_log.h"

#include <gtest/gtest.h>

namespace ruv::contest {
namespace {

TEST(GradedLog, KeepsEveryContestantWholeAndDropsALineCutShort) {
  GradedContestant a;
  a.result = {
      "Ana", {{0, Verdict::Incorrect, 0, ""}, {1, Verdict::NotGraded, 0, "status 2"}}, 0, false};
  // A report from the grader may hold any byte but a line end.
  a.problems = {"Ana test 1: status 2, no score line: Runtime \\ error\twith\ttabs"};
  a.notGraded = 1;
  a.deniedOutputs = 3;
  GradedContestant b;
  b.result = {"b", {{0, Verdict::Correct, 15, ""}}, 15, true};
  const std::string whole = GradedLogLine(a) + GradedLogLine(b);
  const std::vector<GradedContestant> read = ReadGradedLog(whole);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(GradedLogLine(read[0]), GradedLogLine(a));
  EXPECT_EQ(read[0].problems, a.problems);
  EXPECT_EQ(read[0].deniedOutputs, 3);
  EXPECT_EQ(GradedLogLine(read[1]), GradedLogLine(b));
  // Below the length of a's line no line feed is there yet, so nothing is read. From that length
  // on, a is whole and b still lacks its line feed, as cut stops one byte short of the end.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    const size_t kept = ReadGradedLog(whole.substr(0, cut)).size();
    EXPECT_EQ(kept, cut < GradedLogLine(a).size() ? 0u : 1u) << "cut at " << cut;
  }
  // The third field must be "from", so "garbage" ends the reading there.
  EXPECT_TRUE(ReadGradedLog("contestant\tAna\tgarbage\n").empty());
  // A line that lost its end, or has more after it, is no line of the log,
  // though a line feed follows.
  const std::string line = GradedLogLine(a);
  // The last cut tried is line.size() - 2: keeping one byte more and adding a line feed would
  // rebuild the whole line.
  for (size_t cut = 0; cut + 1 < line.size(); ++cut) {
    EXPECT_TRUE(ReadGradedLog(line.substr(0, cut) + "\n").empty()) << "cut at " << cut;
  }
  // Here the first "end" is found where it belongs, but one field is left over.
  EXPECT_TRUE(ReadGradedLog(line.substr(0, line.size() - 1) + "\tend\n").empty());
}

TEST(GradedLog, KeepsEveryVerdictByItsWord) {
  GradedContestant a;
  a.result = {"Ion9",
              {{0, Verdict::Correct, 15, ""},
               {1, Verdict::Incorrect, 0, ""},
               {2, Verdict::Absent, 0, ""},
               {3, Verdict::AbsentNotRegular, 0, ""},
               {4, Verdict::NoNumber, 0, ""},
               {9, Verdict::NotGraded, 0, "stopped after 30 s"}},
              15,
              false};
  const std::string line = GradedLogLine(a);
  // The tabs pin the word to its place, between test number 4 and its 0 points.
  EXPECT_NE(line.find("\t4\tno-number\t0\t"), std::string::npos) << line;
  const std::vector<GradedContestant> read = ReadGradedLog(line);
  // An assertion that stops the test, since the lines below index read[0] and its tests.
  ASSERT_EQ(read.size(), 1u);
  ASSERT_EQ(read[0].result.tests.size(), a.result.tests.size());
  for (size_t i = 0; i < a.result.tests.size(); ++i) {
    EXPECT_EQ(read[0].result.tests[i].test, a.result.tests[i].test);
    EXPECT_EQ(read[0].result.tests[i].verdict, a.result.tests[i].verdict) << i;
  }
  EXPECT_EQ(read[0].result.tests[5].note, "stopped after 30 s");
  std::string unknown = line;
  // One unknown word must lose the whole line, not just its own test.
  unknown.replace(unknown.find("no-number"), 9, "no-numbers");
  EXPECT_TRUE(ReadGradedLog(unknown).empty());
}

TEST(GradedLog, ItsHeadingNamesTheContestTheGraderWhenTheGradingBeganAndTheTimeLimit) {
  // The tab inside the grader's path has to come out as a backslash and a t, as the expected text
  // below spells it.
  const LogHeading heading{CheckSum("the contest"), "/opt/ruv\tgrader", CheckSum("bytes"),
                           "2026-06-14 09:30 UTC", 7};
  const std::string line = LogHeadingLine(heading);
  // Kept apart from the time limit because this text alone is also the heading of an older runner,
  // used again below.
  const std::string before = "contest\t" + CheckSum("the contest") +
                             "\tgrader\t/opt/ruv\\tgrader\t" + CheckSum("bytes") +
                             "\tbegan\t2026-06-14 09:30 UTC";
  EXPECT_EQ(line, before + "\ttime-limit\t7\n");
  // Starts at another value than None, so that the check below proves that ReadLogHeading resets
  // it.
  OlderLog older = OlderLog::WithoutGrader;
  const std::optional<LogHeading> read = ReadLogHeading(line + "contestant\tA\n", &older);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(older, OlderLog::None);
  EXPECT_EQ(read->contestSum, heading.contestSum);
  EXPECT_EQ(read->grader, heading.grader);
  EXPECT_EQ(read->graderSum, heading.graderSum);
  EXPECT_EQ(read->began, heading.began);
  EXPECT_EQ(read->timeLimitSeconds, 7);
  EXPECT_NE(CheckSum("the contest"), CheckSum("the contesT"));
  // Even the sum of no bytes has the 16 digits that ReadLogHeading asks for.
  EXPECT_EQ(CheckSum("").size(), 16u);

  // The headings of older runners: a check sum alone; no time limit.
  EXPECT_FALSE(ReadLogHeading("contest\t0123456789abcdef\n", &older).has_value());
  EXPECT_EQ(older, OlderLog::WithoutGrader);
  EXPECT_FALSE(ReadLogHeading(before + "\n", &older).has_value());
  EXPECT_EQ(older, OlderLog::WithoutTimeLimit);
  // Refused in turn for: no text, no line feed, another tag, a check sum of the wrong length, a
  // limit below 1, a limit that is no number, and a tenth field.
  for (const std::string& log :
       {std::string(), std::string("contest\t0123456789abcdef"), std::string("contestant\tA\n"),
        std::string("contest\tx\tgrader\tg\ts\tbegun\tt\n"), before + "\ttime-limit\t0\n",
        before + "\ttime-limit\tx\n", before + "\ttime-limit\t7\tmore\n"}) {
    EXPECT_FALSE(ReadLogHeading(log, &older).has_value()) << log;
    EXPECT_EQ(older, OlderLog::None) << log;
  }
  // Cut short, the heading is none.
  for (size_t cut = 0; cut + 1 < line.size(); ++cut) {
    // Only the missing heading is checked, as some cuts leave exactly an older runner's heading
    // and set older. The limit's single digit matters: cutting 7 leaves an empty field, while 75
    // cut to 7 would still be read.
    EXPECT_FALSE(ReadLogHeading(line.substr(0, cut) + "\n", &older).has_value()) << cut;
  }
}

}  // namespace
}  // namespace ruv::contest
