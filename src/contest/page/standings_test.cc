/*
 * Checks the standings page as a reader would get it: the tests build contest results in memory,
 * render them to one HTML string and examine that string. Escaping and the translation of problem
 * lines are also called directly. Small builders make plain, finished results, and a test then
 * overwrites single fields to reach the state it is after. Other helpers cut the page into
 * elements, rows, headings or its style sheet and compare plain text, while checks on escaping
 * search the raw page. The expected wording is spelled out here in English and Romanian, so
 * rewording the page makes these tests fail.
 */
#include "contest/page/standings.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "contest/page/standings_words.h"
#include "contest/results/contest_results.h"
#include "support/standings_table.h"

namespace ruv::contest {
namespace {

using ruv::testing::StandingsRows;
using ruv::testing::TextOf;

// A contestant graded on tests 0 to 2 with the given points, every run
// correct (points > 0) or incorrect.
ContestantResult Graded(const std::string& name, std::vector<int> points) {
  // The fields are name, tests, total and complete, in that order. The position in points is the
  // test's number, so {10, 0, 10} makes tests 0 and 2 correct, test 1 incorrect and the total 20.
  // A shorter list leaves the later tests of the contest without a result, while complete stays
  // true.
  ContestantResult c{name, {}, 0, true};
  for (int t = 0; t < static_cast<int>(points.size()); ++t) {
    const Verdict v = points[t] > 0 ? Verdict::Correct : Verdict::Incorrect;
    c.tests.push_back({t, v, points[t], ""});
    // The total is added up only here. A test that overwrites a run afterwards has to set
    // complete, and the total where it matters, by hand, because nothing works them out again.
    c.total += points[t];
  }
  return c;
}

ContestResults Contest(std::vector<ContestantResult> contestants) {
  ContestResults results;
  results.contestName = "round";
  // The contest has tests 0, 1 and 2 whatever its contestants hold. The interruption flag, the
  // start time and the problems keep their defaults, and the tests rely on these meaning a grading
  // that ran to its end, with no time given and no problems.
  results.tests = {0, 1, 2};
  results.contestants = std::move(contestants);
  return results;
}

PageOptions Options(bool forPublic, PageLanguage language = PageLanguage::English,
                    const std::string& title = "") {
  PageOptions options;
  options.forPublic = forPublic;
  options.language = language;
  options.title = title;
  return options;
}

// Rank, name and total of each row, in the page's order.
std::vector<std::string> Ranking(const std::string& page) {
  std::vector<std::string> lines;
  // Rank is the first cell, name the second and total the last, so the number of tests between
  // them does not matter. The row's class is added because it shows whether the page treats the
  // contestant as ranked.
  for (const auto& row : StandingsRows(page)) {
    lines.push_back(row.cells.front().text + " " + row.cells[1].text + " " + row.cells.back().text +
                    " (" + row.cssClass + ")");
  }
  return lines;
}

TEST(EscapeHtml, EscapesMarkupAndReplacesWhatIsNoText) {
  // The input is plain text, so an ampersand that already begins a reference is escaped again. The
  // case with a NUL passes its length, 14, because a string made from the literal alone would end
  // at the NUL. Tab is kept, while NUL, CR, LF and DEL each become '?'.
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
      // Characters at the edges of what each lead byte allows, kept whole:
      // U+0080, U+00FF, U+0800, U+D7FF, U+E000, U+10000, U+10FFFF.
      {"\xc2\x80 \xc3\xbf \xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf",
       "\xc2\x80 \xc3\xbf \xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xf0\x90\x80\x80 "
       "\xf4\x8f\xbf\xbf"},
      {"\xff\xfe", "??"},
      {"cut \xc8", "cut ?"},
      {"cut \xe2\x82", "cut ??"},
      {"overlong \xc0\xaf \xe0\x80\xaf", "overlong ?? ???"},
      {"surrogate \xed\xa0\x80", "surrogate ???"},
      {"past U+10FFFF \xf4\x90\x80\x80", "past U+10FFFF ????"},
      {"lone \x80 continuation", "lone ? continuation"},
  };
  // Broken UTF-8 costs one '?' for each byte, not one for each sequence: the two bytes left of a
  // cut three-byte character give two, and an encoded surrogate gives three. A stray byte leaves
  // the good text around it as it was.
  for (const auto& c : cases) EXPECT_EQ(EscapeHtml(c.text), c.escaped) << c.text;
}

TEST(RenderStandings, EscapesEveryTextOfTheContest) {
  ContestResults results = Contest({Graded("<b>bold</b>", {10, 0, 10})});
  results.contestName = "R&D <script>alert(1)</script>";
  // The grader's note lands in a quoted title attribute, so its double quotes matter as much as
  // its angle brackets: a bare quote would end the attribute early.
  results.contestants[0].tests[1] = {1, Verdict::NotGraded, 0, "said \"<hi>\" & ended"};
  // Replacing a run does not touch this flag. Clearing it is what makes the results provisional,
  // as the page title expected below says.
  results.contestants[0].complete = false;
  results.problems = {"x test 1: status 3, no score line: <i>it</i> & 'more'"};
  const std::string page = RenderStandings(results);

  // These three search the whole page, so the page's own markup may not use the same tags either.
  // The isolating element around a name does not trip the search for the bold tag, because that
  // search includes the closing bracket.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_NE(
      page.find("<title>Standings (provisional): R&amp;D &lt;script&gt;alert(1)&lt;/script&gt;"
                "</title>"),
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
  // The attribute names are sought without an element, so they are caught wherever they stand. The
  // bare double slash also catches an address given without a scheme. The word "link" in the
  // problem above does no harm, since the search for that tag includes its opening bracket.
  for (const char* outside : {"<script", "<link", "<img", "<iframe", "<object",
                              "src=", "href=", "url(", "@import", "http:", "https:", "//"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
}

TEST(RenderStandings, RanksByTotalWithTiesSharingARankThenByName) {
  // The total is set to 0 by hand so that it equals that of dan, who was graded in full and earned
  // 0. Dan must get rank 6 while these two get neither rank nor total, so a total of 0 may not be
  // taken as the sign of an unfinished contestant.
  ContestantResult halfDone = Graded("Half", {10, 0, 10});
  halfDone.tests[1] = {1, Verdict::NotGraded, 0, "status 2"};
  halfDone.complete = false;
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
  // Two contestants with 70 share rank 1, the three with 20 share rank 3, and dan, with five ahead
  // of him, is 6. Names compare without regard to case: by bytes, Zed would come before alice and
  // Half before early. Bo precedes Bob as the shorter of two names that begin alike.
  EXPECT_EQ(Ranking(RenderStandings(results)), (std::vector<std::string>{
                                                   "1 alice 70 (ranked)",
                                                   "1 Zed 70 (ranked)",
                                                   "3 Bo 20 (ranked)",
                                                   "3 Bob 20 (ranked)",
                                                   "3 carol 20 (ranked)",
                                                   "6 dan 0 (ranked)",
                                                   "\u2013 early no total (unranked)",
                                                   "\u2013 Half no total (unranked)",
                                               }));
}

TEST(RenderStandings, NamesEqualIgnoringCaseStandInByteOrder) {
  // With case ignored the three names are equal, so the order needs a second key or it would
  // depend on the order of the input. Capitals have the lower byte values, which gives ANA, Ana,
  // ana. The total is the same, so all three keep rank 1.
  const ContestResults results =
      Contest({Graded("ana", {10, 0, 0}), Graded("ANA", {10, 0, 0}), Graded("Ana", {10, 0, 0})});
  EXPECT_EQ(
      Ranking(RenderStandings(results)),
      (std::vector<std::string>{"1 ANA 10 (ranked)", "1 Ana 10 (ranked)", "1 ana 10 (ranked)"}));
}

// The text of the element whose id is given (the first element of its
// name inside it ends it).
std::string Element(const std::string& page, const std::string& id) {
  // From the id the search goes back to the '<' that opens the tag, reads the element's name up to
  // a space or '>', and takes what lies between the end of that tag and the next closing tag of
  // the same name. A missing id gives a message instead of an empty string, so a failed comparison
  // says what was absent.
  const std::size_t at = page.find("id=\"" + id + "\"");
  if (at == std::string::npos) return "(no element " + id + ")";
  const std::size_t open = page.rfind('<', at);
  const std::string name = page.substr(open + 1, page.find_first_of(" >", open) - open - 1);
  const std::size_t start = page.find('>', at) + 1;
  // TextOf turns references back into characters, so a comparison through this helper cannot show
  // that a text was escaped. Tests that care about escaping search the raw page as well.
  return TextOf(page.substr(start, page.find("</" + name + ">", start) - start));
}

// The texts of the cells of the row whose id is given.
std::vector<std::string> RowCells(const std::string& page, const std::string& id) {
  std::vector<std::string> cells;
  const std::size_t start = page.find("id=\"" + id + "\"");
  if (start == std::string::npos) return cells;
  const std::string row = page.substr(start, page.find("</tr>", start) - start);
  // The back-reference ends a cell at the closing tag of its own kind, so a row may mix heading
  // and data cells. The class [\s\S] is used because '.' does not match a line break in this
  // grammar, and the lazy star stops at the nearest closing tag.
  const std::regex cell("<(td|th)[^>]*>([\\s\\S]*?)</\\1>");
  // The iterator points into row, which therefore has to be a named string that outlives the loop.
  for (std::sregex_iterator c(row.begin(), row.end(), cell), last; c != last; ++c) {
    cells.push_back(TextOf((*c)[2].str()));
  }
  return cells;
}

// The text and title of each heading cell.
std::vector<std::string> Heading(const std::string& page) {
  std::vector<std::string> cells;
  const std::size_t start = page.find("<thead>");
  const std::string head = page.substr(start, page.find("</thead>") - start);
  const std::regex cell("<th([^>]*)>([\\s\\S]*?)</th>");
  for (std::sregex_iterator c(head.begin(), head.end(), cell), last; c != last; ++c) {
    std::smatch title;
    // The match keeps iterators into the string it searched, so the attributes are copied to a
    // local that lives as long as title. Without a title attribute the search fails, title is
    // empty and the cell's text stands alone.
    const std::string attributes = (*c)[1].str();
    std::regex_search(attributes, title, std::regex("title=\"([^\"]*)\""));
    cells.push_back(TextOf((*c)[2].str()) + (title.empty() ? "" : " [" + title[1].str() + "]"));
  }
  return cells;
}

std::string Style(const std::string& page) {
  // The result begins with the opening tag itself and stops before the first closing one. A title
  // that managed to close the style sheet would thus cut this text short, and the printed line
  // sought in it would not be found whole.
  const std::size_t start = page.find("<style>");
  return page.substr(start, page.find("</style>") - start);
}

TEST(RenderStandings, MarksEachVerdictByClassLetterAndTitle) {
  ContestResults results;
  results.tests = {0, 1, 2, 3, 4, 5, 6};
  // The flag is false because tests 5 and 6 were not graded, so the last cell must read "no total"
  // although test 0 earned 7 points. The contest lists test 6 but the contestant has no entry for
  // it, and the page still has to give it a cell.
  ContestantResult c{"x", {}, 0, false};
  c.tests = {
      {0, Verdict::Correct, 7, ""},  {1, Verdict::Incorrect, 0, ""},
      {2, Verdict::Absent, 0, ""},   {3, Verdict::AbsentNotRegular, 0, ""},
      {4, Verdict::NoNumber, 0, ""}, {5, Verdict::NotGraded, 0, "stopped after 60 s"},
      // Test 6 has no result at all.
  };
  results.contestants = {c};
  const struct {
    const char *cssClass, *text, *title, *publicTitle;
  } expected[] = {
      {"v-c", "7 C", "correct", "correct"},
      {"v-i", "0 I", "incorrect", "incorrect"},
      {"v-a", "0 A", "absent: no output", "absent: no output"},
      {"v-l", "0 L", "absent: the output is a link or no regular file",
       "absent: the output is a link or no regular file"},
      {"v-t", "0 T", "no whole number: the output holds none, 0 points",
       "no whole number: the output holds none, 0 points"},
      {"v-n", "\u2013 N", "not graded: stopped after 60 s", "not graded: the run did not count"},
      {"v-n", "\u2013 N", "not graded: no result", "not graded: no result"},
  };
  // Just one of the seven titles differs on the public page: the note of test 5, "stopped after 60
  // s", gives way to a fixed phrase. Test 6 has no note to hide, so "no result" stands on both
  // pages.
  for (const bool forPublic : {false, true}) {
    const auto rows = StandingsRows(RenderStandings(results, Options(forPublic)));
    // A mismatch ends the test here, because the lines below index into rows and cells. The ten
    // cells are rank, name, seven tests and total, which is why test t stands at index t + 2.
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].cells.size(), 10u);
    for (int t = 0; t < 7; ++t) {
      const auto& cell = rows[0].cells[static_cast<std::size_t>(t) + 2];
      EXPECT_EQ(cell.cssClass, expected[t].cssClass) << "test " << t;
      EXPECT_EQ(cell.text, expected[t].text) << "test " << t;
      EXPECT_EQ(cell.title, forPublic ? expected[t].publicTitle : expected[t].title)
          << "test " << t << (forPublic ? ", public" : "");
    }
    EXPECT_EQ(rows[0].cells.back().text, "no total");
  }
  // Each verdict has a legend entry of its own.
  const std::string legend = Element(RenderStandings(results), "legend");
  for (const char* entry : {"C correct", "I incorrect", "A absent: no output",
                            "L absent: the output is a link or no regular file",
                            "T no whole number: the output holds none, 0 points",
                            "N not graded: the run did not count"}) {
    EXPECT_NE(legend.find(entry), std::string::npos) << entry;
  }
}

TEST(RenderStandings, SaysWhetherTheResultsAreFinalAndWhyNot) {
  const struct {
    bool interrupted;
    int unranked;
    const char *title, *status, *printed;
  } cases[] = {
      {false, 0, "Standings: round", "Final results: every contestant was graded on every test.",
       "FINAL RESULTS"},
      {true, 0, "Standings (provisional): round",
       "Provisional results: the grading was interrupted.", "PROVISIONAL RESULTS"},
      {false, 1, "Standings (provisional): round",
       "Provisional results: 1 contestant has a run not graded.", "PROVISIONAL RESULTS"},
      {true, 2, "Standings (provisional): round",
       "Provisional results: the grading was interrupted; 2 contestants have a run not graded.",
       "PROVISIONAL RESULTS"},
  };
  for (const auto& c : cases) {
    ContestResults results =
        Contest({Graded("a", {10, 10, 10}), Graded("b", {0, 10, 0}), Graded("c", {10, 0, 0})});
    // Either reason alone makes the results provisional. In the second case all three contestants
    // listed are complete and the interruption is enough by itself; in the fourth both reasons
    // hold, and the status gives both, joined by a semicolon.
    results.incomplete = c.interrupted;
    for (int i = 0; i < c.unranked; ++i) {
      // Taking contestants from the front means the number of unranked ones is simply the loop's
      // bound, which may not exceed the three built above.
      results.contestants[static_cast<std::size_t>(i)].tests[1] = {1, Verdict::NotGraded, 0,
                                                                   "status 2"};
      results.contestants[static_cast<std::size_t>(i)].complete = false;
    }
    const std::string page = RenderStandings(results);
    EXPECT_EQ(ResultsAreFinal(results), !c.interrupted && c.unranked == 0) << c.status;
    EXPECT_NE(page.find(std::string("<title>") + c.title + "</title>"), std::string::npos)
        << c.status;
    // The document title is plain text, while the heading wraps the name in an element that
    // isolates its writing direction. The expected heading is therefore rebuilt from the part
    // before the first ": ", such as "Standings (provisional)", and the wrapped name.
    const std::string heading = std::string(c.title);
    EXPECT_NE(page.find("<h1>" + heading.substr(0, heading.find(": ")) + ": <bdi>round</bdi></h1>"),
              std::string::npos)
        << c.status;
    EXPECT_EQ(Element(page, "status"), c.status);
    // Indexed by the number of unranked contestants, 0 to 2, so a case with more of them needs
    // another entry. The verb follows the number: 1 has, 2 have.
    const std::string unranked[] = {"", "; 1 has a run not graded, so no total and no rank",
                                    "; 2 have a run not graded, so no total and no rank"};
    EXPECT_EQ(Element(page, "summary"), "3 contestants" + unranked[c.unranked] + ".") << c.status;
    // At the top of every printed page: the status, the heading, the page.
    EXPECT_NE(
        Style(page).find(std::string("@top-left { content: \"") + c.printed +
                         " \\b7  Standings\\3a  \\2068 round\\2069  \\b7  page \" counter(page) "
                         "\" of "
                         "\" counter(pages);"),
        std::string::npos)
        << c.status;
    // The banner of an interrupted grading begins with the sheets' mark,
    // so that one search finds it in all of them.
    if (c.interrupted) {
      EXPECT_EQ(
          Element(page, "incomplete"),
          std::string(kInterruptedMark) + "; the contestants not graded yet are not on this page.");
    } else {
      // The search is for the capitals of the banner and covers the whole page, so a grading that
      // ran to its end may not carry the mark anywhere, even if a contestant has a run not graded.
      EXPECT_EQ(page.find("INTERRUPTED"), std::string::npos) << c.status;
    }
  }
}

TEST(RenderStandings, ShowsEachTestsMaximumAndHowManyGotItRight) {
  ContestResults results;
  results.contestName = "round";
  for (int t = 0; t < 10; ++t) results.tests.push_back(t);
  ContestantResult all{"all", {}, 0, true};
  ContestantResult some{"some", {}, 0, false};
  // TestPoints holds what each test is worth, so all reaches the maximum. The contestant some goes
  // through the six verdicts in tests 0 to 5 and is right on 0, 6 and 8. Those three tests must
  // therefore count 2 in the foot and the others 1, although some is unranked.
  for (int t = 0; t < 10; ++t) {
    all.tests.push_back({t, Verdict::Correct, TestPoints[t], ""});
    all.total += TestPoints[t];
    const Verdict v[] = {Verdict::Correct,  Verdict::Incorrect,        Verdict::Absent,
                         Verdict::NoNumber, Verdict::AbsentNotRegular, Verdict::NotGraded,
                         Verdict::Correct,  Verdict::Incorrect,        Verdict::Correct,
                         Verdict::Incorrect};
    some.tests.push_back({t, v[t], v[t] == Verdict::Correct ? TestPoints[t] : 0, ""});
  }
  // This contestant has results for tests 0 to 2 only, out of ten. It adds nothing to the counts
  // of right answers but is still one of the 3 contestants in the label of that row.
  ContestantResult none = Graded("none", {0, 0, 0});
  results.contestants = {all, some, none};
  const std::string page = RenderStandings(results);
  EXPECT_EQ(Heading(page), (std::vector<std::string>{
                               "Rank",
                               "Contestant",
                               "0/15 [test 0: 15 points at most]",
                               "1/5 [test 1: 5 points at most]",
                               "2/5 [test 2: 5 points at most]",
                               "3/5 [test 3: 5 points at most]",
                               "4/5 [test 4: 5 points at most]",
                               "5/10 [test 5: 10 points at most]",
                               "6/10 [test 6: 10 points at most]",
                               "7/15 [test 7: 15 points at most]",
                               "8/15 [test 8: 15 points at most]",
                               "9/15 [test 9: 15 points at most]",
                               "Total/100 [100 points at most]",
                           }));
  // Ties the 100 written in the expected heading to the table of points: 15 + 4 x 5 + 2 x 10 + 3 x
  // 15.
  EXPECT_EQ(all.total, 100);
  // Below the table: per test, the contestants right on it, ranked or not.
  EXPECT_EQ(RowCells(page, "correct"),
            (std::vector<std::string>{"Correct (of 3)", "2", "1", "1", "1", "1", "1", "2", "1", "2",
                                      "1", ""}));
  // The comparison of the cells above has to come with this one: if the row were missing, find
  // would return npos, which is also greater than any position.
  EXPECT_GT(page.find("id=\"correct\""), page.find("</tbody>"));
}

TEST(RenderStandings, TitlesThePageAndSaysWhenTheGradingBegan) {
  ContestResults results = Contest({Graded("a", {10, 10, 10})});
  std::string page = RenderStandings(results);
  EXPECT_NE(page.find("<title>Standings: round</title>"), std::string::npos);
  // With no start time the element is left out altogether. The whole page is searched, so the
  // style sheet may not name it either.
  EXPECT_EQ(page.find("graded-at"), std::string::npos);

  results.gradedAt = "2026-06-14 09:30 UTC <now>";
  page = RenderStandings(results, Options(false, PageLanguage::English, "ONI 2026, clasa a IX-a"));
  EXPECT_NE(page.find("<title>Standings: ONI 2026, clasa a IX-a</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>Standings: <bdi>ONI 2026, clasa a IX-a</bdi></h1>"), std::string::npos);
  // A title given in the options takes the place of the contest's name and is not added to it.
  EXPECT_EQ(page.find(": round"), std::string::npos);
  EXPECT_EQ(Element(page, "graded-at"), "Grading began 2026-06-14 09:30 UTC <now>.");
  EXPECT_NE(page.find("2026-06-14 09:30 UTC &lt;now&gt;"), std::string::npos);
}

TEST(RenderStandings, PrintedLineHoldsTheTitleOnlyAsText) {
  // The title stands in a quoted string of the style sheet, where HTML references are not decoded,
  // so it needs CSS escapes instead. The space after an escape ends it and is not shown: without
  // it, the quote followed by b would be read as the single code 22b.
  const struct {
    std::string title, printed;
  } cases[] = {
      {"a\"b\\c</style><script>x", "a\\22 b\\5c c\\3c \\2f style\\3e \\3c script\\3e x"},
      {"Olimpiad\xc4\x83 \xff;\n}", "Olimpiad\xc4\x83 ?\\3b ?\\7d "},
      // At most 40 characters, so that the line stays one line: a longer
      // title is cut to 39 and an ellipsis.
      {std::string(40, 'W'), std::string(40, 'W')},
      {std::string(41, 'W'), std::string(39, 'W') + "\u2026"},
      {[] {
         // Each of the 300 characters takes two bytes, so the cut must count characters. The 39
         // that are kept fill 78 bytes, whereas a cut after 39 bytes would split the twentieth
         // character in half.
         std::string t;
         for (int i = 0; i < 300; ++i) t += "\xc4\x83";
         return t;
       }(),
       [] {
         std::string t;
         for (int i = 0; i < 39; ++i) t += "\xc4\x83";
         return t + "\u2026";
       }()},
  };
  // The limit counts the title's own characters, before escaping: the first title has 22
  // characters and grows to 43 once escaped, yet it is expected whole.
  for (const auto& c : cases) {
    const std::string page = RenderStandings(Contest({Graded("a", {10, 10, 10})}),
                                             Options(false, PageLanguage::English, c.title));
    const std::string style = Style(page);
    // The code 2068 opens a direction isolate and 2069 closes it, so a title written right to left
    // cannot reorder the rest of the line. Where two spaces follow an escape, the first ends it
    // and the second is printed.
    EXPECT_NE(
        style.find("FINAL RESULTS \\b7  Standings\\3a  \\2068 " + c.printed + "\\2069  \\b7  page"),
        std::string::npos)
        << c.title;
    // The search starts at 1 to pass over the '<' of the opening tag, which Style keeps. No other
    // may follow, whatever the title holds.
    EXPECT_EQ(style.find('<', 1), std::string::npos) << c.title;
    EXPECT_EQ(page.find("<script"), std::string::npos) << c.title;
  }
}

TEST(RenderStandings, PublicPageLeavesOutTheProblemsAndTheGradersNotes) {
  ContestResults results = Contest({Graded("a", {10, 10, 10}), Graded("b", {0, 10, 0})});
  results.contestants[1].tests[2] = {2, Verdict::NotGraded, 0, "secret note of the grader"};
  results.contestants[1].complete = false;
  results.problems = {"b test 2: status 3, no score line: a report to keep"};
  const std::string full = RenderStandings(results);
  const std::string published = RenderStandings(results, Options(true));
  // Each text is first found on the full page. Without that half, a text reworded in the page
  // would let the check on the public page pass without testing anything.
  for (const char* hidden : {"secret note", "a report to keep", "Problems", "id=\"problems\""}) {
    EXPECT_NE(full.find(hidden), std::string::npos) << hidden;
    EXPECT_EQ(published.find(hidden), std::string::npos) << hidden;
  }
  // Leaving out notes may not change the standings themselves: ranks, totals, status and counts
  // are the same on both pages, and b is still shown without a total.
  EXPECT_EQ(Ranking(published), Ranking(full));
  EXPECT_EQ(Element(published, "status"), Element(full, "status"));
  EXPECT_EQ(RowCells(published, "correct"), RowCells(full, "correct"));
}

// Every form of problem line the runner writes, in Romanian: the runner's
// words said there, the names, the grader's report and score line and the
// system's reasons kept; a line of another form, and English, as they are.
TEST(RenderStandings, SaysTheProblemListInThePagesLanguage) {
  // The free parts of a line may hold the very marks that separate its fields: a score line can
  // read "5, 6: x", a path can contain a comma and a name can contain quotes. Splitting at the
  // first comma or colon would break these. "Not started" also comes in two forms, followed by a
  // reason or by the part about the score line.
  const struct {
    const char *english, *romanian;
  } cases[] = {
      {"Ana test 4: no whole number, 0 points: Runtime error 106 at 0000:0113.",
       "Ana testul 4: niciun număr întreg, 0 puncte: Runtime error 106 at 0000:0113."},
      {"Ana test 2: stopped after 60 s, no score line: no report",
       "Ana testul 2: oprit după 60 s, nicio linie de punctaj: niciun raport"},
      {"Ana test 0: status 2, no score line: Runtime error 2 at 0000:0066.",
       "Ana testul 0: cod de ieșire 2, nicio linie de punctaj: Runtime error 2 at 0000:0066."},
      {"Ana test 1: ended by signal 9, score line 5 not counted: no report",
       "Ana testul 1: oprit de semnalul 9, linia de punctaj 5 necontată: niciun raport"},
      {"Ana test 1: status 1, score line 5, 6: x not counted: Runtime error 5 at 0000:0097.",
       "Ana testul 1: cod de ieșire 1, linia de punctaj 5, 6: x necontată: Runtime error 5 at "
       "0000:0097."},
      {"Ana test 3: status 0, score line 5 not counted: unexpected output",
       "Ana testul 3: cod de ieșire 0, linia de punctaj 5 necontată: a tipărit altceva"},
      {"Ana test 3: status 0, score line five is no number: no report",
       "Ana testul 3: cod de ieșire 0, linia de punctaj five nu e un număr: niciun raport"},
      {"Ana test 3: no output file, no score line: no report",
       "Ana testul 3: fișierul cu ce tipărește nu a putut fi făcut, nicio linie de punctaj: "
       "niciun raport"},
      {"Ana test 3: not started: Bad EXE format for \"C:\\a, b\\ruv-grader.exe\"",
       "Ana testul 3: nepornit: Bad EXE format for \"C:\\a, b\\ruv-grader.exe\""},
      {"Ana test 3: not started, no score line: no report",
       "Ana testul 3: nepornit, nicio linie de punctaj: niciun raport"},
      {"Ana test 5: not graded: the output could not be read: Permission denied",
       "Ana testul 5: neevaluat: fișierul de ieșire nu a putut fi citit: Permission denied"},
      {"Ana test 7: graded absent: the output is a link",
       "Ana testul 7: evaluat ABSENT: fișierul de ieșire e o legătură"},
      {"Ana test 8: graded absent: the output is not a regular file",
       "Ana testul 8: evaluat ABSENT: fișierul de ieșire nu e un fișier obișnuit"},
      {"Zed: no outputs (0.out to 9.out), every test graded absent",
       "Zed: niciun fișier de ieșire (0.out până la 9.out), toate testele evaluate ABSENT"},
      {"Zed: ignored \"PUNCTAJ.TXT\", not an output",
       "Zed: ignorat \"PUNCTAJ.TXT\", nu e un fișier de ieșire"},
      {"contestants/.git: skipped, a hidden entry", "contestants/.git: omis, o intrare ascunsă"},
      {"contestant \"NUL\": a name that Windows keeps for a device: the results cannot be "
       "unpacked on Windows",
       "concurentul \"NUL\": un nume pe care Windows îl păstrează pentru un dispozitiv: "
       "rezultatele nu pot fi despachetate pe Windows"},
      {"contestant \"ana.\": a name ending in '.', which Windows cuts off: the results cannot "
       "be unpacked on Windows",
       "concurentul \"ana.\": un nume terminat în '.', pe care Windows îl taie: rezultatele nu "
       "pot fi despachetate pe Windows"},
      {"contestants \"Ana\" and \"ana\": names equal but for case, which Windows holds as one: "
       "the results cannot be unpacked on Windows",
       "concurenții \"Ana\" și \"ana\": nume egale până la mari și mici, pe care Windows le "
       "ține drept unul: rezultatele nu pot fi despachetate pe Windows"},
      {"Ana test 3: status 0, score line 50 not counted: the verdict gives 50 points, and test 3 "
       "is worth 5",
       "Ana testul 3: cod de ieșire 0, linia de punctaj 50 necontată: verdictul dă 50 puncte, iar "
       "testul 3 valorează 5"},
      {"Ana test 3: status 0, score line 5 not counted: the score line gives 5 points, and test 3 "
       "is worth 15",
       "Ana testul 3: cod de ieșire 0, linia de punctaj 5 necontată: linia de punctaj dă 5 "
       "puncte, iar testul 3 valorează 15"},
      {"Ana test 4: status 0, score line 0 not counted: the verdict is of test 9, not of test 4",
       "Ana testul 4: cod de ieșire 0, linia de punctaj 0 necontată: verdictul e al testului 9, "
       "nu al testului 4"},
      {"Ana test 3: status 0, score line 5 not counted: the verdict names the contestant "
       "\"Somebody, not \"x\"\", not \"Ana\"",
       "Ana testul 3: cod de ieșire 0, linia de punctaj 5 necontată: verdictul numește "
       "concurentul \"Somebody, not \"x\"\", nu \"Ana\""},
      {"Ana test 3: status 0, score line 10 not counted: the score line gives 10 points to an "
       "incorrect verdict",
       "Ana testul 3: cod de ieșire 0, linia de punctaj 10 necontată: linia de punctaj dă 10 "
       "puncte unui verdict INCORECT"},
      {"Ana test 3: status 0, score line 7 not counted: the score line gives 7 points to an "
       "absent verdict",
       "Ana testul 3: cod de ieșire 0, linia de punctaj 7 necontată: linia de punctaj dă 7 "
       "puncte unui verdict ABSENT"},
      {"Ana test 3: status 0, score line 0 not counted: the verdict says no output was given, "
       "and the run was given one",
       "Ana testul 3: cod de ieșire 0, linia de punctaj 0 necontată: verdictul spune că nu s-a "
       "dat niciun fișier de ieșire, iar rularea a primit unul"},
      {"Ana test 8: status 0, score line 15 not counted: the verdict grades an output, and the "
       "run was given none",
       "Ana testul 8: cod de ieșire 0, linia de punctaj 15 necontată: verdictul notează un "
       "fișier de ieșire, iar rularea nu a primit niciunul"},
      // Of another form: as it is.
      {"Ana test 3: status 0, score line 5 not counted: the verdict sings",
       "Ana test 3: status 0, score line 5 not counted: the verdict sings"},
      {"Ana test 3: status 0, the line does not fit",
       "Ana test 3: status 0, the line does not fit"},
      {"Ana test 3: sometimes, no score line: no report",
       "Ana test 3: sometimes, no score line: no report"},
      {"something else", "something else"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProblemIn(c.english, PageLanguage::Romanian), c.romanian) << c.english;
    EXPECT_EQ(ProblemIn(c.english, PageLanguage::English), c.english);
  }
  ContestResults results = Contest({Graded("a", {10, 10, 10})});
  // The line speaks of Ana, who is not among the contestants. It is shown all the same, since the
  // list is not matched against the table.
  results.problems = {cases[1].english};
  EXPECT_EQ(Element(RenderStandings(results, Options(false, PageLanguage::Romanian)), "problems"),
            cases[1].romanian);
}

TEST(RenderStandings, SpeaksRomanianWithTheGradersVerdictWords) {
  ContestResults results = Contest({Graded("a", {10, 10, 10}), Graded("b", {0, 10, 0})});
  results.contestants[1].tests[2] = {2, Verdict::NotGraded, 0, "status 2"};
  results.contestants[1].complete = false;
  // An output without a whole number is still a graded run, worth 0 points, so a stays complete
  // and only b counts as not graded. The total of a also stays at 30, as nothing adds it up again.
  results.contestants[0].tests[1] = {1, Verdict::NoNumber, 0, ""};
  results.incomplete = true;
  results.gradedAt = "2026-06-14 09:30 UTC";
  const std::string page = RenderStandings(results, Options(false, PageLanguage::Romanian));
  EXPECT_NE(page.find("<html lang=\"ro\">"), std::string::npos);
  EXPECT_NE(page.find("<title>Clasament (provizoriu): round</title>"), std::string::npos);
  EXPECT_EQ(Element(page, "status"),
            "Rezultate provizorii: evaluarea a fost întreruptă; 1 concurent are un test "
            "neevaluat.");
  EXPECT_EQ(Element(page, "graded-at"), "Evaluarea a început la 2026-06-14 09:30 UTC.");
  EXPECT_EQ(Element(page, "incomplete"),
            "EVALUARE ÎNTRERUPTĂ: a fost oprită înainte ca toți concurenții să fie evaluați; "
            "concurenții neevaluați încă nu apar pe această pagină.");
  EXPECT_EQ(Element(page, "summary"),
            "2 concurenți; 1 are un test neevaluat, deci nu are total și nici loc.");
  EXPECT_EQ(Element(page, "legend"),
            "C CORECT I INCORECT A ABSENT: niciun fișier de ieșire L ABSENT: fișierul de ieșire "
            "e o legătură sau nu e un fișier obișnuit T niciun număr întreg în fișierul de "
            "ieșire: 0 puncte N neevaluat: rularea nu a contat");
  // Romanian puts "de" between the number and the noun from 20 on, hence "25 de puncte" for the
  // total of 15 + 5 + 5, but "15 puncte" for test 0.
  EXPECT_EQ(Heading(page), (std::vector<std::string>{
                               "Loc",
                               "Concurent",
                               "0/15 [testul 0: cel mult 15 puncte]",
                               "1/5 [testul 1: cel mult 5 puncte]",
                               "2/5 [testul 2: cel mult 5 puncte]",
                               "Total/25 [cel mult 25 de puncte]",
                           }));
  const auto rows = StandingsRows(page);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].cells[3].title, "niciun număr întreg în fișierul de ieșire: 0 puncte");
  // The note given above was "status 2", so the runner's own words are translated inside a cell's
  // title too, not only in the problem list.
  EXPECT_EQ(rows[1].cells[4].title, "neevaluat: cod de ieșire 2");
  EXPECT_EQ(rows[1].cells.back().text, "fără total");
  // Test 0 is right for a alone, test 1 for b alone because the run of a held no number, and test
  // 2 for a alone because that of b was not graded. Each count is therefore 1.
  EXPECT_EQ(RowCells(page, "correct"),
            (std::vector<std::string>{"Corecte (din 2)", "1", "1", "1", ""}));
  EXPECT_NE(page.find("<h2>Probleme</h2>\n<p id=\"problems\">Niciuna.</p>"), std::string::npos);
  EXPECT_NE(Style(page).find(
                "REZULTATE PROVIZORII \\b7  Clasament\\3a  \\2068 round\\2069  \\b7  pagina \" "
                "counter(page) \" din \" counter(pages);"),
            std::string::npos);
}

TEST(RenderStandings, CountsContestantsWithTheirPlurals) {
  // The Romanian form depends on the last two digits: 1 to 19 take the noun directly, while 0 and
  // 20 to 99 take "de" before it. So 100 and 120 have "de", and 101 and 119 do not. The singular
  // is for exactly 1, which is why 101 takes the plural.
  const struct {
    int count;
    const char *english, *romanian;
  } cases[] = {
      {1, "1 contestant.", "1 concurent."},
      {2, "2 contestants.", "2 concurenți."},
      {19, "19 contestants.", "19 concurenți."},
      {20, "20 contestants.", "20 de concurenți."},
      {100, "100 contestants.", "100 de concurenți."},
      {101, "101 contestants.", "101 concurenți."},
      {119, "119 contestants.", "119 concurenți."},
      {120, "120 contestants.", "120 de concurenți."},
  };
  for (const auto& c : cases) {
    std::vector<ContestantResult> contestants;
    // Each contestant has a result for test 0 alone, though the contest has three tests. They are
    // marked complete, and the expected summary says nothing of runs not graded, so the summary
    // may not count missing results against them.
    for (int i = 0; i < c.count; ++i) contestants.push_back(Graded("c" + std::to_string(i), {1}));
    const ContestResults results = Contest(contestants);
    EXPECT_EQ(Element(RenderStandings(results), "summary"), c.english);
    EXPECT_EQ(Element(RenderStandings(results, Options(false, PageLanguage::Romanian)), "summary"),
              c.romanian);
  }
}

TEST(RenderStandings, ListsTheProblemsBelowTheTable) {
  ContestResults results = Contest({Graded("a", {10, 10, 10})});
  // With no problems the full page keeps the section and says there are none, unlike the public
  // page, which has no such section at all.
  EXPECT_NE(RenderStandings(results).find("<p id=\"problems\">None.</p>"), std::string::npos);
  results.problems = {"first problem", "second problem"};
  const std::string page = RenderStandings(results);
  // Once there are problems, each becomes a list item of its own in place of the single paragraph.
  const std::size_t first = page.find("<li>first problem</li>");
  EXPECT_NE(first, std::string::npos);
  EXPECT_LT(first, page.find("<li>second problem</li>"));
  EXPECT_GT(first, page.find("</table>"));
}

}  // namespace
}  // namespace ruv::contest
