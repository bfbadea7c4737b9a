/*
 * Checks the HTML page that RenderStandings builds from a ContestResults, and the escaping of text
 * put into it. Graded and Contest build small results in memory, so no grading is run. The ranking
 * and verdict tests read the page back through StandingsRows and compare cells, while the others
 * search the page's raw text. Together they pin the row order, the shared ranks, the marks for
 * each verdict and the notices of an interrupted contest.
 */
#include "contest/standings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/standings_table.h"

namespace ruv::contest {
namespace {

using ruv::testing::StandingsRows;

// A contestant graded on tests 0 to 2 with the given points, every run
// correct (points > 0) or incorrect.
ContestantResult Graded(const std::string& name, std::vector<int> points) {
  ContestantResult c{name, {}, 0, true};
  for (int t = 0; t < static_cast<int>(points.size()); ++t) {
    // Zero points always become Incorrect here, so tests that need another verdict overwrite the
    // entry afterwards, and must then set complete and total themselves.
    const Verdict v = points[t] > 0 ? Verdict::Correct : Verdict::Incorrect;
    c.tests.push_back({t, v, points[t], ""});
    c.total += points[t];
  }
  return c;
}

// The test list is fixed at 0 to 2, matching contestants made by Graded with three points each. A
// test that needs other columns fills a ContestResults by hand.
ContestResults Contest(std::vector<ContestantResult> contestants) {
  ContestResults results;
  results.contestName = "round";
  results.tests = {0, 1, 2};
  results.contestants = std::move(contestants);
  return results;
}

// Rank, name and total of each row, in the page's order.
std::vector<std::string> Ranking(const std::string& page) {
  std::vector<std::string> lines;
  for (const auto& row : StandingsRows(page)) {
    // The total is taken as the last cell because its index depends on the number of tests. The
    // row's class is added so that a comparison also shows whether the row counts as ranked.
    lines.push_back(row.cells.front().text + " " + row.cells[1].text + " " + row.cells.back().text +
                    " (" + row.cssClass + ")");
  }
  return lines;
}

TEST(EscapeHtml, EscapesMarkupAndReplacesWhatIsNoText) {
  // Each byte that belongs to no valid UTF-8 sequence gives its own question mark, so the cut
  // three-byte sequence with two bytes left gives two. The case with a NUL passes its length, 14,
  // because a plain literal would end at the NUL.
  const struct {
    std::string text, escaped;
  } cases[] = {
      {"plain name_1.x-y", "plain name_1.x-y"},
      {"a & b < c > d \"e\" 'f'", "a &amp; b &lt; c &gt; d &quot;e&quot; &#39;f&#39;"},
      {"&amp;", "&amp;amp;"},
      {"tab\tstays", "tab\tstays"},
      {std::string("nul\0cr\rlf\ndel\x7f", 14), "nul?cr?lf?del?"},
      {"Ion \xc8\x98tefan \xe2\x82\xac \xf0\x9f\x8f\x86",
       "Ion \xc8\x98tefan \xe2\x82\xac \xf0\x9f\x8f\x86"},
      {"\xff\xfe", "??"},
      {"cut \xc8", "cut ?"},
      {"cut \xe2\x82", "cut ??"},
      {"overlong \xc0\xaf \xe0\x80\xaf", "overlong ?? ???"},
      {"surrogate \xed\xa0\x80", "surrogate ???"},
      {"past U+10FFFF \xf4\x90\x80\x80", "past U+10FFFF ????"},
      {"lone \x80 continuation", "lone ? continuation"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeHtml(c.text), c.escaped) << c.text;
}

TEST(RenderStandings, EscapesEveryTextOfTheContest) {
  ContestResults results = Contest({Graded("<b>bold</b>", {10, 0, 10})});
  results.contestName = "R&D <script>alert(1)</script>";
  // This reason lands inside a title attribute, where a bare double quote would end the value
  // early, so quotes matter here as much as angle brackets.
  results.contestants[0].tests[1] = {1, Verdict::NotGraded, 0, "said \"<hi>\" & ended"};
  results.contestants[0].complete = false;
  results.problems = {"x test 1: status 3, no score line: <i>it</i> & 'more'"};
  const std::string page = RenderStandings(results);

  // The searches cover the whole page, so they also require that the page's own markup uses none
  // of these three tags.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_NE(page.find("<title>Standings: R&amp;D &lt;script&gt;alert(1)&lt;/script&gt;</title>"),
            std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;bold&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(page.find("title=\"not graded: said &quot;&lt;hi&gt;&quot; &amp; ended\""),
            std::string::npos);
  EXPECT_NE(page.find("<li>x test 1: status 3, no score line: &lt;i&gt;it&lt;/i&gt; &amp; "
                      "&#39;more&#39;</li>"),
            std::string::npos);
}

TEST(RenderStandings, NeedsNothingOutsideItself) {
  ContestResults results = Contest({Graded("a", {10, 10, 10}), Graded("b", {0, 0, 0})});
  results.problems = {"b test 0: graded absent: the output is a link"};
  const std::string page = RenderStandings(results);
  // Contest text is searched along with the markup, so names and problems used in this test must
  // not contain any of these strings themselves.
  for (const char* outside : {"<script", "<link", "<img", "<iframe", "<object",
                              "src=", "href=", "url(", "@import", "http:", "https:", "//"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
}

TEST(RenderStandings, RanksByTotalWithTiesSharingARankThenByName) {
  ContestantResult halfDone = Graded("Half", {10, 0, 10});
  halfDone.tests[1] = {1, Verdict::NotGraded, 0, "status 2"};
  halfDone.complete = false;
  // With a total of 0 these two equal dan, who is complete and still ranked, so it is completeness
  // and not the total that decides who gets a rank.
  halfDone.total = 0;
  ContestantResult alsoHalf = halfDone;
  alsoHalf.name = "early";
  // In the order of the sheets, which the page must not rely on.
  const ContestResults results = Contest({
      Graded("Bob", {10, 10, 0}),
      Graded("Zed", {30, 30, 10}),
      halfDone,
      Graded("alice", {30, 30, 10}),
      Graded("carol", {10, 10, 0}),
      alsoHalf,
      Graded("dan", {0, 0, 0}),
      Graded("Bo", {10, 0, 10}),
  });
  // A rank is one more than the number of contestants with a higher total: two share 70, so the
  // next is 3, and three share 20, so dan is 6. Ties ignore case, which puts alice before Zed
  // although 'Z' is the smaller byte.
  EXPECT_EQ(Ranking(RenderStandings(results)), (std::vector<std::string>{
                                                   "1 alice 70 (ranked)",
                                                   "1 Zed 70 (ranked)",
                                                   "3 Bo 20 (ranked)",
                                                   "3 Bob 20 (ranked)",
                                                   "3 carol 20 (ranked)",
                                                   "6 dan 0 (ranked)",
                                                   "\u2013 early incomplete (unranked)",
                                                   "\u2013 Half incomplete (unranked)",
                                               }));
}

TEST(RenderStandings, NamesEqualIgnoringCaseStandInByteOrder) {
  const ContestResults results =
      Contest({Graded("ana", {10, 0, 0}), Graded("ANA", {10, 0, 0}), Graded("Ana", {10, 0, 0})});
  // Capitals have smaller byte values than small letters, so ANA precedes Ana at the second
  // letter. The input is in another order, so keeping that order would fail.
  EXPECT_EQ(
      Ranking(RenderStandings(results)),
      (std::vector<std::string>{"1 ANA 10 (ranked)", "1 Ana 10 (ranked)", "1 ana 10 (ranked)"}));
}

TEST(RenderStandings, MarksEachVerdictByClassLetterAndTitle) {
  ContestResults results;
  results.tests = {0, 1, 2, 3, 4, 5};
  ContestantResult c{"x", {}, 0, false};
  c.tests = {
      {0, Verdict::Correct, 7, ""},
      {1, Verdict::Incorrect, 0, ""},
      {2, Verdict::Absent, 0, ""},
      {3, Verdict::AbsentNotRegular, 0, ""},
      {4, Verdict::NotGraded, 0, "stopped after 60 s"},
      // Test 5 has no result at all.
  };
  results.contestants = {c};
  const auto rows = StandingsRows(RenderStandings(results));
  // These two checks must stop the test on failure, since the code below indexes the row and its
  // cells. Nine cells are rank, name, six tests and total.
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].cells.size(), 9u);
  const struct {
    const char *cssClass, *text, *title;
  } expected[] = {
      {"v-c", "7 C", "correct"},
      {"v-i", "0 I", "incorrect"},
      {"v-a", "0 A", "absent: no output"},
      {"v-l", "0 L", "absent: the output is a link or no regular file"},
      {"v-n", "\u2013 N", "not graded: stopped after 60 s"},
      {"v-n", "\u2013 N", "not graded: no result"},
  };
  for (int t = 0; t < 6; ++t) {
    // Rank and name come first, so test 0 is cell 2 and test 5 is cell 7.
    const auto& cell = rows[0].cells[static_cast<std::size_t>(t) + 2];
    EXPECT_EQ(cell.cssClass, expected[t].cssClass) << "test " << t;
    EXPECT_EQ(cell.text, expected[t].text) << "test " << t;
    EXPECT_EQ(cell.title, expected[t].title) << "test " << t;
  }
  EXPECT_EQ(rows[0].cells.back().text, "incomplete");
}

TEST(RenderStandings, SaysWhenTheResultsAreIncompleteAndListsTheProblems) {
  ContestResults results = Contest({Graded("a", {10, 10, 10})});
  std::string page = RenderStandings(results);
  EXPECT_EQ(page.find("INCOMPLETE"), std::string::npos);
  EXPECT_EQ(page.find("(incomplete)"), std::string::npos);
  EXPECT_NE(page.find("<p id=\"problems\">None.</p>"), std::string::npos);

  // Only the contest-wide flag changes here; the contestant stays complete, so the notice does not
  // depend on any row.
  results.incomplete = true;
  results.problems = {"first problem", "second problem"};
  page = RenderStandings(results);
  EXPECT_NE(page.find("<title>Standings (incomplete): round</title>"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"incomplete\" id=\"incomplete\">INTERRUPTED: grading was stopped"),
            std::string::npos);
  const std::size_t first = page.find("<li>first problem</li>");
  // npos is the largest size_t and would pass the later comparison with the table's end, so a
  // missing item has to be ruled out here.
  EXPECT_NE(first, std::string::npos);
  EXPECT_LT(first, page.find("<li>second problem</li>"));
  EXPECT_GT(first, page.find("</table>"));
}

}  // namespace
}  // namespace ruv::contest
