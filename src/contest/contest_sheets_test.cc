/*
 * Checks the text made from a contest's results without running a grading: the results are built
 * by hand and the expected bytes are spelled out. One group covers the sheets and the escaping of
 * outside text. The other covers the graded log, where lines are written, read back and compared,
 * then cut or altered to show that a damaged line is dropped instead of half read. A resumed
 * grading depends on that log, so whatever the reader accepts must be complete.
 */
#include "contest/contest_sheets.h"

#include <gtest/gtest.h>

#include "contest/graded_log.h"

namespace ruv::contest {
namespace {

ContestResults TwoContestants() {
  ContestResults results;
  results.tests = {0, 1};
  // The last two fields are the total and whether it counts. It is false for b, whose test 0 was
  // not graded, so the 0 beside it must never be shown as a total.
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
  // Names are padded to 16 columns, points to 4 and the total to 7. The first name has 21
  // characters: it is kept whole and pushes its row 5 columns to the right. A dash marks what was
  // not graded, while an absent output shows its 0.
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
  EXPECT_EQ(TotalsSheet(results).substr(TotalsSheet(results).size() - mark.size() - 1),
            mark + "\n");
  // The mark is a row of its own, with as many fields as the others.
  EXPECT_TRUE(ScoresSheet(results).ends_with("\r\n" + mark + ",,,\r\n"));
  EXPECT_TRUE(VerdictsSheet(results).ends_with("\r\n" + mark + ",,\r\n"));
  // In the problem list the mark comes first, ahead of the problems, not at the end.
  EXPECT_EQ(ProblemsSheet(results).substr(0, mark.size() + 1), mark + "\n");
}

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
  // Comparing the lines alone would miss a field that the writer leaves out, as it would be
  // missing from both. The problems and the denied outputs are therefore compared directly as
  // well.
  EXPECT_EQ(GradedLogLine(read[0]), GradedLogLine(a));
  EXPECT_EQ(read[0].problems, a.problems);
  EXPECT_EQ(read[0].deniedOutputs, 3);
  EXPECT_EQ(GradedLogLine(read[1]), GradedLogLine(b));
  // The cut stops short of the full text, so b's line is never complete. Ana's counts from the
  // moment its line feed is included: one byte less gives 0 contestants, that byte gives 1.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    const size_t kept = ReadGradedLog(whole.substr(0, cut)).size();
    EXPECT_EQ(kept, cut < GradedLogLine(a).size() ? 0u : 1u) << "cut at " << cut;
  }
  EXPECT_TRUE(ReadGradedLog("contestant\tAna\tgarbage\n").empty());
  // A line that lost its end, or has more after it, is no line of the log,
  // though a line feed follows.
  const std::string line = GradedLogLine(a);
  // Stops before the cut that removes only the line feed, since adding it back would restore the
  // valid line.
  for (size_t cut = 0; cut + 1 < line.size(); ++cut) {
    EXPECT_TRUE(ReadGradedLog(line.substr(0, cut) + "\n").empty()) << "cut at " << cut;
  }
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
  // Each test is stored as its number, the verdict's word, the points and the note, separated by
  // tabs.
  EXPECT_NE(line.find("\t4\tno-number\t0\t"), std::string::npos) << line;
  const std::vector<GradedContestant> read = ReadGradedLog(line);
  ASSERT_EQ(read.size(), 1u);
  ASSERT_EQ(read[0].result.tests.size(), a.result.tests.size());
  for (size_t i = 0; i < a.result.tests.size(); ++i) {
    EXPECT_EQ(read[0].result.tests[i].test, a.result.tests[i].test);
    EXPECT_EQ(read[0].result.tests[i].verdict, a.result.tests[i].verdict) << i;
  }
  // The list is read by position, not by test number: index 5 holds test 9.
  EXPECT_EQ(read[0].result.tests[5].note, "stopped after 30 s");
  std::string unknown = line;
  // One letter more makes the word unknown. The reader must match it in full and drop the whole
  // line, not only this test.
  unknown.replace(unknown.find("no-number"), 9, "no-numbers");
  EXPECT_TRUE(ReadGradedLog(unknown).empty());
}

TEST(GradedLog, ItsHeadingNamesTheContestTheGraderWhenTheGradingBeganAndTheTimeLimit) {
  // The tab in the grader's path would split the field, so the line must carry it as a backslash
  // and a t.
  const LogHeading heading{CheckSum("the contest"), "/opt/ruv\tgrader", CheckSum("bytes"),
                           "2026-06-14 09:30 UTC", 7};
  const std::string line = LogHeadingLine(heading);
  const std::string before = "contest\t" + CheckSum("the contest") +
                             "\tgrader\t/opt/ruv\\tgrader\t" + CheckSum("bytes") +
                             "\tbegan\t2026-06-14 09:30 UTC";
  EXPECT_EQ(line, before + "\ttime-limit\t7\n");
  // Starts with a wrong value, so that the None expected below can only come from the reader.
  OlderLog older = OlderLog::WithoutGrader;
  // The contestant line after the heading shows that a whole log can be passed in: only its first
  // line is read as the heading.
  const std::optional<LogHeading> read = ReadLogHeading(line + "contestant\tA\n", &older);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(older, OlderLog::None);
  EXPECT_EQ(read->contestSum, heading.contestSum);
  EXPECT_EQ(read->grader, heading.grader);
  EXPECT_EQ(read->graderSum, heading.graderSum);
  EXPECT_EQ(read->began, heading.began);
  EXPECT_EQ(read->timeLimitSeconds, 7);
  EXPECT_NE(CheckSum("the contest"), CheckSum("the contesT"));
  EXPECT_EQ(CheckSum("").size(), 16u);

  // The headings of older runners: a check sum alone; no time limit.
  EXPECT_FALSE(ReadLogHeading("contest\t0123456789abcdef\n", &older).has_value());
  EXPECT_EQ(older, OlderLog::WithoutGrader);
  EXPECT_FALSE(ReadLogHeading(before + "\n", &older).has_value());
  EXPECT_EQ(older, OlderLog::WithoutTimeLimit);
  for (const std::string& log :
       {std::string(), std::string("contest\t0123456789abcdef"), std::string("contestant\tA\n"),
        std::string("contest\tx\tgrader\tg\ts\tbegun\tt\n"), before + "\ttime-limit\t0\n",
        before + "\ttime-limit\tx\n", before + "\ttime-limit\t7\tmore\n"}) {
    // These match neither the present form nor an older one. A time limit must be a number above 0
    // with nothing after it.
    EXPECT_FALSE(ReadLogHeading(log, &older).has_value()) << log;
    EXPECT_EQ(older, OlderLog::None) << log;
  }
  // Cut short, the heading is none.
  for (size_t cut = 0; cut + 1 < line.size(); ++cut) {
    EXPECT_FALSE(ReadLogHeading(line.substr(0, cut) + "\n", &older).has_value()) << cut;
  }
}

// Every control character shown as its bytes in hexadecimal; every other
// byte kept, a UTF-8 character whole, whatever follows it.
TEST(ContestSheets, ShowControlCharactersOfTextFromOutsideEscaped) {
  // The string with a zero byte needs its length of 8, or it would end after the "a". In broken
  // sequences each byte is judged alone: of E2 82, the 82 lies in 80 to 9F and is escaped, while
  // E2 is kept. The same holds for a surrogate (ED A0 80) and for a value above U+10FFFF (F4 90 80
  // 80). F0 9F 98 80 is a valid character, so its 9F, 98 and 80 stay.
  const struct {
    std::string text, shown;
  } cases[] = {
      {"Runtime error 106 at 0000:0113.", "Runtime error 106 at 0000:0113."},
      {"\x1b]0;X\a\x1b[2J", "\\x1B]0;X\\x07\\x1B[2J"},
      {std::string("a\0b\tc\rd\x7f", 8), "a\\x00b\\x09c\\x0Dd\\x7F"},
      // C1 controls as UTF-8 characters, and as lone bytes.
      {"\xc2\x80 \xc2\x9b \xc2\x9f \xc2\xa0", "\\xC2\\x80 \\xC2\\x9B \\xC2\\x9F \xc2\xa0"},
      {"\x9b[2J \x80", "\\x9B[2J \\x80"},
      // Letters of any length kept whole; bytes that are no UTF-8 but no
      // control either kept as they are.
      {"\xc4\x83 \xe2\x82\xac \xf0\x9f\x98\x80", "\xc4\x83 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xe9\xa0 \xe2\x82 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80",
       "\xe9\xa0 \xe2\\x82 \xc0\xaf \xed\xa0\\x80 \xf4\\x90\\x80\\x80"},
      // A character cut short at the end, and a control right after a lead.
      {"\xc4", "\xc4"},
      {"\xc4\n", "\xc4\\x0A"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace ruv::contest
