// The standings page as its readers get it: checked by an HTML validator
// (Debian's tidy), and loaded from disk by a real browser (headless
// Chromium), whose own dump of the document and print of the page are read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "contest/page/standings.h"
#include "grader/test_points.h"
#include "support/program_runs.h"
#include "support/standings_table.h"

namespace ruv::contest {
namespace {

namespace fs = std::filesystem;
using ruv::testing::ReadBytes;
using ruv::testing::ScratchDir;
using ruv::testing::StandingsRows;
using ruv::testing::TextOf;

// The first of the names found on the PATH, or "".
std::string FindProgram(std::initializer_list<const char*> names) {
  // Names are tried in order of preference: an earlier name found in any directory wins over a
  // later one, even one in a directory listed sooner.
  const char* path = std::getenv("PATH");
  for (const char* name : names) {
    std::string dirs = path != nullptr ? path : "";
    // Walks the colon-separated list. "/a::/b" has 6 characters and gives the pieces 0-2, 3-3 and
    // 4-6, then start becomes 7 and the loop ends. An empty list takes one pass that tests
    // nothing.
    for (std::size_t start = 0; start <= dirs.size();) {
      std::size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
      // An empty entry in the list is skipped, not taken as the current directory, so a program
      // lying where the tests run is not picked up by chance.
      if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate.string();
      start = end + 1;
    }
  }
  return "";
}

// What a run left behind. The defaults stand when the tool could not be started, so a check for
// status 0 fails in that case too.
struct ToolRun {
  int status = -1;  // the exit status; -1 for a signal or a run stopped
  std::string out, err;
};

// Runs a tool, standard output and error to files in dir; it is stopped
// after two minutes.
ToolRun RunTool(const std::vector<std::string>& words, const fs::path& dir) {
  ToolRun run;
  // Both names are fixed, so two runs in one directory must not overlap. O_TRUNC drops what the
  // run before wrote, and ToolRun keeps its own copy of the text.
  const fs::path outPath = dir / "tool.out";
  const fs::path errPath = dir / "tool.err";
  // Files take the output instead of pipes because nothing is read until the tool has ended: a
  // tool with much to say would fill a pipe and wait for ever.
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Stays -1 if either file could not be opened, which leads to the early return below once the
  // descriptors are closed.
  pid_t pid = -1;
  if (out < 0 || err < 0) {
    ADD_FAILURE() << "cannot make " << outPath << " or " << errPath;
  } else {
    pid = ruv::testing::StartProgram({.words = words, .output = out, .error = err});
  }
  // The parent's descriptors are done with whether or not the tool started; the output is read
  // back later by path.
  if (out >= 0) close(out);
  if (err >= 0) close(err);
  if (pid < 0) return run;
  // The steady clock keeps the limit at two minutes even if the system's time of day is changed
  // during the run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  int waitStatus = 0;
  long maxRssKb = 0;
  bool stopped = false;
  // Polls until the tool has ended. After the kill the loop still goes round until Ended reports
  // it, so the output files are read only when the tool has stopped writing; the flag keeps the
  // failure and the kill to one each.
  while (!ruv::testing::Ended(pid, waitStatus, maxRssKb)) {
    if (!stopped && std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << words[0] << " did not end in two minutes";
      kill(pid, SIGKILL);
      stopped = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A tool that reached the deadline keeps status -1 even if it managed to exit by itself just
  // before the signal came.
  if (WIFEXITED(waitStatus) && !stopped) run.status = WEXITSTATUS(waitStatus);
  run.out = ReadBytes(outPath);
  run.err = ReadBytes(errPath);
  return run;
}

TestResult Result(int test, Verdict verdict, int points, const std::string& note = "") {
  return {test, verdict, points, note};
}

// Gives 10 points for each of the first points / 10 tests and marks the rest incorrect: 60 makes
// tests 0 to 5 correct and 6 to 9 incorrect. Pass a multiple of 10 from 0 to 100; with 65 the
// tests would add up to 60 while the total said 65.
ContestantResult AllCorrect(const std::string& name, int points) {
  ContestantResult c{name, {}, 0, true};
  for (int t = 0; t < 10; ++t) {
    c.tests.push_back(Result(t, t < points / 10 ? Verdict::Correct : Verdict::Incorrect,
                             t < points / 10 ? 10 : 0));
  }
  c.total = points;
  return c;
}

// A contest with every kind of cell, ties, a contestant not ranked and
// texts that are markup.
ContestResults SampleContest() {
  ContestResults results;
  // Angle brackets, an ampersand and quotes in one name, so that a page which failed to escape any
  // of them would show it in the tests below.
  results.contestName = "Finals <b>&</b> \"2026\"";
  for (int t = 0; t < 10; ++t) results.tests.push_back(t);
  ContestantResult mixed{"Popescu", {}, 0, true};
  // Six of the ten are correct, at tests 0, 3, 5, 6, 7 and 9, so this contestant gets 60 and ties
  // with the two others given 60 below.
  const Verdict verdicts[] = {Verdict::Correct, Verdict::Incorrect,        Verdict::Absent,
                              Verdict::Correct, Verdict::AbsentNotRegular, Verdict::Correct,
                              Verdict::Correct, Verdict::Correct,          Verdict::NoNumber,
                              Verdict::Correct};
  for (int t = 0; t < 10; ++t) {
    const int points = verdicts[t] == Verdict::Correct ? 10 : 0;
    mixed.tests.push_back(Result(t, verdicts[t], points));
    mixed.total += points;
  }
  ContestantResult hung = AllCorrect("Ionescu", 100);
  // One test without a grade in an otherwise full score. The contestant is then marked not
  // complete, and the page must show no total, unlike Vlad, whose 0 is a real, ranked result.
  hung.tests[7] = Result(7, Verdict::NotGraded, 0, "stopped after 60 s");
  hung.complete = false;
  hung.total = 0;
  // Deliberately not in ranking order, so the order on the page has to come from the rendering.
  // The lower-case "anca" would sort after the other names in a plain byte comparison.
  results.contestants = {
      AllCorrect("Georgescu", 60), hung, mixed, AllCorrect("Stan", 100), AllCorrect("anca", 60),
      AllCorrect("Vlad", 0)};
  results.problems = {"Ionescu test 7: not graded: stopped after 60 s",
                      "Popescu test 4: graded absent: the output is a link",
                      "Popescu: ignored: <script>PUNCTAJ.TXT</script> & notes.txt"};
  results.incomplete = true;
  results.gradedAt = "2026-06-14 09:30 UTC";
  return results;
}

// A contest whose texts press on the layout: the longest name the check
// lets through with nowhere to break it, names of 60 and 90 characters, a
// name that begins with a right-to-left override (U+202E), and a title of
// 600 characters with a long word and an override in it.
ContestResults CrowdedContest(PageOptions* options) {
  ContestResults results = SampleContest();
  results.contestants.push_back(AllCorrect(std::string(125, 'W'), 50));
  results.contestants.push_back(AllCorrect(std::string(60, 'M'), 70));
  results.contestants.push_back(AllCorrect("Ionescu-Popescu_" + std::string(74, 'x'), 80));
  results.contestants.push_back(
      AllCorrect("\u202e"
                 "abc",
                 40));
  results.problems.push_back(
      "\u202e"
      "abc test 3: status 1, no score line: no report");
  std::string title =
      "Finala \u202e"
      "ONI " +
      std::string(70, 'Q') + " ";
  while (title.size() < 600) title += "olimpiada de informatica ";
  options->title = title.substr(0, 600);
  return results;
}

// Holds what the tests share: write a rendered page to the scratch directory, then run a tool or
// the browser on it. GoogleTest builds a new fixture for each test, so no page, output file or
// browser profile passes from one test to another; within a test they all share dir_.
class StandingsPage : public ::testing::Test {
 protected:
  fs::path Write(const ContestResults& results, const std::string& name = "standings.html",
                 const PageOptions& options = {}) {
    const fs::path path = dir_ / name;
    ruv::testing::WriteBytes(path, RenderStandings(results, options));
    return path;
  }
  // The browser's run on the page: its options, then what it is to do.
  ToolRun Browse(const std::string& chromium, const fs::path& page, std::vector<std::string> what) {
    std::vector<std::string> words = {
        chromium,
        "--headless",
        // The tests run as root on CI, where the sandbox cannot start; the
        // page is this program's own.
        "--no-sandbox",
        "--disable-gpu",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--user-data-dir=" + (dir_ / "profile").string(),
    };
    words.insert(words.end(), what.begin(), what.end());
    words.push_back("file://" + page.string());
    return RunTool(words, dir_.path());
  }

  ScratchDir dir_{"ruv-standings"};
};

TEST_F(StandingsPage, TidyFindsNothingToSay) {
  const std::string tidy = FindProgram({"tidy"});
  if (tidy.empty()) GTEST_SKIP() << "no tidy on the PATH (scripts/install-deps installs it)";
  ContestResults whole = SampleContest();
  whole.incomplete = false;
  whole.problems.clear();
  ContestResults empty;
  PageOptions published;
  published.forPublic = true;
  PageOptions romanian;
  romanian.language = PageLanguage::Romanian;
  romanian.title = "Olimpiada școlară <2026>";
  const PageOptions english;
  PageOptions crowdedOptions;
  const ContestResults crowded = CrowdedContest(&crowdedOptions);
  const struct {
    const char* name;
    ContestResults results;
    PageOptions options;
  } pages[] = {{"sample", SampleContest(), english},
               {"whole", whole, english},
               {"empty", empty, english},
               {"public", SampleContest(), published},
               {"romanian", SampleContest(), romanian},
               {"crowded", crowded, crowdedOptions}};
  for (const auto& page : pages) {
    const fs::path path = Write(page.results, std::string(page.name) + ".html", page.options);
    const ToolRun run = RunTool({tidy, "-q", "-e", "-utf8", path.string()}, dir_.path());
    EXPECT_EQ(run.status, 0) << page.name << ":\n" << run.err << run.out;
    EXPECT_EQ(run.err + run.out, "") << page.name;
  }
}

TEST_F(StandingsPage, BrowserShowsTheRankingMarksAndProblems) {
  const std::string chromium = FindProgram({"chromium", "chromium-headless-shell"});
  if (chromium.empty()) {
    GTEST_SKIP() << "no chromium on the PATH (scripts/install-deps installs it)";
  }
  const ContestResults results = SampleContest();
  const ToolRun run = Browse(chromium, Write(results), {"--dump-dom"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& dom = run.out;
  ASSERT_NE(dom.find("</html>"), std::string::npos) << dom;

  const auto rows = StandingsRows(dom);
  std::vector<std::string> ranking;
  for (const auto& row : rows) {
    ASSERT_EQ(row.cells.size(), 13u);
    ranking.push_back(row.cells[0].text + " " + row.cells[1].text + " " + row.cells[12].text);
  }
  EXPECT_EQ(ranking, (std::vector<std::string>{
                         "1 Stan 100",
                         "2 anca 60",
                         "2 Georgescu 60",
                         "2 Popescu 60",
                         "5 Vlad 0",
                         "\u2013 Ionescu no total",
                     }));
  ASSERT_EQ(rows.size(), 6u);

  // Popescu's cells, test 0 to 9: the letter beside the points, the class
  // that colours it and the title that names it.
  const char* popescu[][2] = {
      {"v-c", "10 C"}, {"v-i", "0 I"},  {"v-a", "0 A"},  {"v-c", "10 C"}, {"v-l", "0 L"},
      {"v-c", "10 C"}, {"v-c", "10 C"}, {"v-c", "10 C"}, {"v-t", "0 T"},  {"v-c", "10 C"},
  };
  for (int t = 0; t < 10; ++t) {
    const auto& cell = rows[3].cells[static_cast<std::size_t>(t) + 2];
    EXPECT_EQ(cell.cssClass, popescu[t][0]) << "test " << t;
    EXPECT_EQ(cell.text, popescu[t][1]) << "test " << t;
  }
  const auto& hungCell = rows[5].cells[9];
  EXPECT_EQ(hungCell.cssClass, "v-n");
  EXPECT_EQ(hungCell.text, "\u2013 N");
  EXPECT_EQ(hungCell.title, "not graded: stopped after 60 s");
  EXPECT_EQ(rows[5].cssClass, "unranked");

  // The contest's texts are shown as they are, never taken as markup.
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  EXPECT_EQ(dom.find("<b>"), std::string::npos);
  EXPECT_NE(dom.find("<title>Standings (provisional): Finals &lt;b&gt;&amp;&lt;/b&gt; \"2026\""
                     "</title>"),
            std::string::npos);
  const std::size_t list = dom.find("id=\"problems\"");
  ASSERT_NE(list, std::string::npos);
  std::vector<std::string> problems;
  const std::string rest = dom.substr(list);
  for (std::size_t at = rest.find("<li>"); at != std::string::npos;
       at = rest.find("<li>", at + 1)) {
    problems.push_back(TextOf(rest.substr(at, rest.find("</li>", at) - at)));
  }
  EXPECT_EQ(problems, results.problems);

  EXPECT_NE(dom.find("id=\"incomplete\">INTERRUPTED: grading was stopped"), std::string::npos);
  for (const char* meaning : {"C correct", "I incorrect", "A absent: no output",
                              "L absent: the output is a link or no regular file",
                              "T no whole number: the output holds none, 0 points",
                              "N not graded: the run did not count"}) {
    EXPECT_NE(TextOf(dom).find(meaning), std::string::npos) << meaning;
  }
  EXPECT_NE(TextOf(dom).find("Provisional results: the grading was interrupted; 1 contestant has "
                             "a run not graded. Grading began 2026-06-14 09:30 UTC."),
            std::string::npos);
  // Each test's maximum in the heading, and below the table how many got
  // each test right.
  for (int t = 0; t < 10; ++t) {
    EXPECT_NE(dom.find(">" + std::to_string(t) + "<span class=\"worth\">/" +
                       std::to_string(TestPoints[t]) + "</span></th>"),
              std::string::npos)
        << "test " << t;
  }
  EXPECT_NE(dom.find(">Total<span class=\"worth\">/100</span></th>"), std::string::npos);
  EXPECT_NE(dom.find("Correct (of 6)</th><td>5</td><td>4</td><td>4</td><td>5</td><td>4</td>"
                     "<td>5</td><td>3</td><td>2</td><td>2</td><td>3</td>"),
            std::string::npos);
}

// The pages of a PDF, as Chromium writes it: one page object each.
int PageCount(const std::string& pdf) {
  int pages = 0;
  for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    // The search text also matches "/Type /Pages", the node that groups the pages, which must not
    // be counted. A file with one such node and three page objects gives 3.
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

TEST_F(StandingsPage, PrintsAboutFiftyContestantsAPage) {
  const std::string chromium = FindProgram({"chromium", "chromium-headless-shell"});
  if (chromium.empty()) {
    GTEST_SKIP() << "no chromium on the PATH (scripts/install-deps installs it)";
  }
  // The first page holds the heading and the legend too: about 40 there,
  // about 50 on each page after it.
  const struct { int contestants, pages; } cases[] = {{30, 1}, {180, 4}};
  for (const auto& c : cases) {
    ContestResults results = SampleContest();
    results.contestants.clear();
    for (int i = 0; i < c.contestants; ++i) {
      // Counting from 1000 keeps all names the same length. The points run 0, 10, ... 100 and
      // start again: i = 10 gives 100 and i = 11 gives 0.
      results.contestants.push_back(
          AllCorrect("contestant" + std::to_string(1000 + i), i % 11 * 10));
    }
    results.problems = {"one problem"};
    const fs::path pdf = dir_ / "standings.pdf";
    // Both cases print to the same path. Without the removal, a browser that wrote nothing would
    // leave the first case's file to be counted for the second.
    fs::remove(pdf);
    const ToolRun run = Browse(chromium, Write(results),
                               {"--no-pdf-header-footer", "--print-to-pdf=" + pdf.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PageCount(ReadBytes(pdf)), c.pages) << c.contestants << " contestants";
  }
}

// The text of each page of a PDF, as pdftotext reads it.
std::vector<std::string> PageTexts(const std::string& pdftotext, const fs::path& pdf, int pages,
                                   const fs::path& dir) {
  std::vector<std::string> texts;
  for (int p = 1; p <= pages; ++p) {
    const std::string n = std::to_string(p);
    // Equal -f and -l pick out a single page, and the final "-" sends its text to standard output,
    // where RunTool collects it.
    const ToolRun run = RunTool({pdftotext, "-f", n, "-l", n, pdf.string(), "-"}, dir);
    // A failed run is reported but still adds its text, so the result has exactly one entry per
    // page and the caller may index it by page number less one.
    EXPECT_EQ(run.status, 0) << run.err;
    texts.push_back(run.out);
  }
  return texts;
}

TEST_F(StandingsPage, PrintsWhetherTheResultsAreFinalAtTheTopOfEveryPage) {
  const std::string chromium = FindProgram({"chromium", "chromium-headless-shell"});
  const std::string pdftotext = FindProgram({"pdftotext"});
  if (chromium.empty() || pdftotext.empty()) {
    GTEST_SKIP() << "no chromium or pdftotext on the PATH (scripts/install-deps installs them)";
  }
  ContestResults provisional = SampleContest();
  ContestResults final = SampleContest();
  final.contestants.clear();
  final.problems.clear();
  final.incomplete = false;
  for (int i = 0; i < 120; ++i) {
    provisional.contestants.push_back(AllCorrect("more" + std::to_string(1000 + i), i % 11 * 10));
    final.contestants.push_back(AllCorrect("elev" + std::to_string(1000 + i), i % 11 * 10));
  }
  const PageOptions english;
  PageOptions romanian;
  romanian.language = PageLanguage::Romanian;
  romanian.title = "ONI 2026, clasa a IX-a";
  // The title is isolated (U+2068 to U+2069), which pdftotext shows too.
  const struct {
    const char* name;
    ContestResults results;
    PageOptions options;
    int pages;
    std::string top;  // the first line of page K of N, with K and N as %d
  } cases[] = {
      {"provisional", provisional, english, 3,
       "PROVISIONAL RESULTS \u00b7 Standings: \u2068"
       "Finals <b>&</b> \"2026\"\u2069\u00b7 page %d "
       "of %d"},
      {"final", final, romanian, 3,
       "REZULTATE FINALE \u00b7 Clasament: \u2068ONI 2026, clasa a IX-a\u2069\u00b7 pagina %d din "
       "%d"},
  };
  for (const auto& c : cases) {
    const fs::path pdf = dir_ / (std::string(c.name) + ".pdf");
    const ToolRun run = Browse(chromium, Write(c.results, std::string(c.name) + ".html", c.options),
                               {"--no-pdf-header-footer", "--print-to-pdf=" + pdf.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(PageCount(ReadBytes(pdf)), c.pages) << c.name;
    const std::vector<std::string> texts = PageTexts(pdftotext, pdf, c.pages, dir_.path());
    for (int p = 1; p <= c.pages; ++p) {
      char top[200];
      std::snprintf(top, sizeof top, c.top.c_str(), p, c.pages);
      const std::string& text = texts[static_cast<std::size_t>(p) - 1];
      EXPECT_EQ(text.substr(0, text.find('\n')), top) << c.name << ", page " << p;
    }
  }
}

// The words pdftotext finds on a page of a PDF, each with its box, in
// points from the page's top left corner.
struct PdfWord {
  double xMin, yMin, xMax, yMax;
  std::string text;
};
std::vector<PdfWord> PageWords(const std::string& pdftotext, const fs::path& pdf, int page,
                               const fs::path& dir) {
  const std::string n = std::to_string(page);
  const ToolRun run = RunTool({pdftotext, "-bbox", "-f", n, "-l", n, pdf.string(), "-"}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<PdfWord> words;
  for (std::size_t at = run.out.find("<word "); at != std::string::npos;
       at = run.out.find("<word ", at + 1)) {
    PdfWord w{};
    const std::size_t close = run.out.find('>', at);
    const std::size_t end = run.out.find("</word>", close);
    if (std::sscanf(run.out.c_str() + at,
                    "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &w.xMin, &w.yMin,
                    &w.xMax, &w.yMax) != 4 ||
        close == std::string::npos || end == std::string::npos) {
      continue;
    }
    w.text = run.out.substr(close + 1, end - close - 1);
    words.push_back(w);
  }
  return words;
}

TEST_F(StandingsPage, PrintsEveryTestWithALongNameAndTitle) {
  const std::string chromium = FindProgram({"chromium", "chromium-headless-shell"});
  const std::string pdftotext = FindProgram({"pdftotext"});
  if (chromium.empty() || pdftotext.empty()) {
    GTEST_SKIP() << "no chromium or pdftotext on the PATH (scripts/install-deps installs them)";
  }
  PageOptions options;
  const ContestResults results = CrowdedContest(&options);
  const fs::path pdf = dir_ / "crowded.pdf";
  const ToolRun run = Browse(chromium, Write(results, "crowded.html", options),
                             {"--no-pdf-header-footer", "--print-to-pdf=" + pdf.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const int pages = PageCount(ReadBytes(pdf));
  ASSERT_GE(pages, 1);
  const std::vector<std::string> texts = PageTexts(pdftotext, pdf, pages, dir_.path());
  for (int p = 1; p <= pages; ++p) {
    // The line at the top stays one line, its words in their order.
    const std::string& text = texts[static_cast<std::size_t>(p) - 1];
    const std::string top = text.substr(0, text.find('\n'));
    EXPECT_TRUE(top.starts_with("PROVISIONAL RESULTS \u00b7 Standings: ")) << top;
    const std::string end = "page " + std::to_string(p) + " of " + std::to_string(pages);
    EXPECT_TRUE(top.ends_with(end)) << top;
  }
  // A4 is 595.3 points wide, and its margins 10 mm (28.3 points): the
  // heading of every test and of the total are on the page, inside them.
  const std::vector<PdfWord> words = PageWords(pdftotext, pdf, 1, dir_.path());
  for (const std::string heading : {"0", "5", "9", "Total"}) {
    bool found = false;
    for (const PdfWord& w : words) {
      if (w.text != heading) continue;
      found = true;
      EXPECT_LE(w.xMax, 595.3 - 28.3 + 0.5) << heading;
      EXPECT_GE(w.xMin, 28.3 - 0.5) << heading;
    }
    EXPECT_TRUE(found) << heading << " is not on the first page";
  }
  // Nothing of the header line is over the heading below it.
  double headerBottom = 0, headingTop = 1e9;
  for (const PdfWord& w : words) {
    if (w.text == "PROVISIONAL") headerBottom = std::max(headerBottom, w.yMax);
    if (w.text == "INTERRUPTED:") headingTop = std::min(headingTop, w.yMin);
  }
  EXPECT_LT(headerBottom, headingTop);
}

// A page that shows the standings page in a frame WIDTH pixels wide, as a
// screen that wide would, and measures there: where the name and total
// cells of every row stand, with the table scrolled to its start and to
// its end; whether every test's cell of every row can be scrolled into the
// room between the name and the total, nothing over it; whether the page
// is no wider than the screen; and whether the runner's words after a name
// in the problem list read left to right, whatever the name holds. It
// writes what it found into its own document, for --dump-dom.
constexpr char kLayoutProbe[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>probe</title></head><body style="margin:0">
<iframe id="page" src="PAGE" width="WIDTH" height="800" style="border:0"></iframe>
<script>
document.getElementById('page').addEventListener('load', function () {
  var doc = this.contentDocument;
  var width = doc.documentElement.clientWidth;
  var box = doc.querySelector('.scroll');
  var faults = [];
  function rect(element) { return element.getBoundingClientRect(); }
  function check(at) {
    doc.querySelectorAll('#standings thead tr, #standings tbody tr').forEach(function (row, i) {
      ['.name', '.total'].forEach(function (kind) {
        var r = rect(row.querySelector(kind));
        if (r.left < -0.5 || r.right > width + 0.5 || r.width < 1) {
          faults.push(at + ': row ' + i + ' ' + kind + ' from ' + r.left + ' to ' + r.right);
        }
      });
    });
  }
  check('start');
  box.scrollLeft = box.scrollWidth;
  check('end');
  var hidden = [];
  doc.querySelectorAll('#standings tbody tr').forEach(function (row, i) {
    var name = row.querySelector('.name'), total = row.querySelector('.total');
    row.querySelectorAll('td').forEach(function (cell, k) {
      if (cell.classList.contains('rank') || cell.classList.contains('total')) return;
      box.scrollLeft = 0;
      box.scrollLeft = Math.max(0, rect(cell).left - rect(name).right);
      var c = rect(cell), n = rect(name), t = rect(total);
      if (c.left < n.right - 0.5 || c.right > t.left + 0.5 || c.right > width + 0.5) {
        hidden.push('row ' + i + ' cell ' + k + ' from ' + c.left + ' to ' + c.right +
                    ' between ' + n.right + ' and ' + t.left);
      }
    });
  });
  var page = doc.documentElement.scrollWidth;
  // The first and the last letter of the first "test" after an override.
  var order = 'words in order';
  doc.querySelectorAll('#problems li').forEach(function (li) {
    if (li.textContent.indexOf('\u202e') < 0) return;
    var walk = doc.createTreeWalker(li, NodeFilter.SHOW_TEXT), node, found = false;
    while (!found && (node = walk.nextNode())) {
      var at = node.data.indexOf('test');
      if (at < 0) continue;
      found = true;
      var first = doc.createRange(), last = doc.createRange();
      first.setStart(node, at); first.setEnd(node, at + 1);
      last.setStart(node, at + 3); last.setEnd(node, at + 4);
      if (rect(first).left >= rect(last).left) order = 'words reversed: ' + li.textContent;
    }
    if (!found) order = 'no test in: ' + li.textContent;
  });
  var pre = document.createElement('pre');
  pre.id = 'layout';
  pre.textContent = 'width ' + width + '; ' +
      (box.scrollWidth > box.clientWidth ? 'scrolls' : 'fits') + '; ' +
      (faults.length ? faults.join('; ') : 'in view') + '; ' +
      (hidden.length ? hidden.length + ' cells hidden: ' + hidden.slice(0, 3).join('; ')
                     : 'every test in view') + '; ' +
      (page > width + 0.5 ? 'the page is ' + page + ' wide' : 'the page fits') + '; ' + order;
  document.body.appendChild(pre);
});
</script>
</body></html>
)";

TEST_F(StandingsPage, KeepsEveryTestInViewOnAnyScreen) {
  const std::string chromium = FindProgram({"chromium", "chromium-headless-shell"});
  if (chromium.empty()) {
    GTEST_SKIP() << "no chromium on the PATH (scripts/install-deps installs it)";
  }
  PageOptions english;
  const ContestResults crowded = CrowdedContest(&english);
  PageOptions romanian = english;
  romanian.language = PageLanguage::Romanian;
  const PageOptions plain;
  const char* const inView = "; in view; every test in view; the page fits; words in order";
  const struct {
    int width;
    ContestResults results;
    PageOptions options;
    std::string layout;
  } cases[] = {
      {420, crowded, english, std::string("width 420; scrolls") + inView},
      {420, crowded, romanian, std::string("width 420; scrolls") + inView},
      {700, crowded, english, std::string("width 700; scrolls") + inView},
      {800, crowded, english, std::string("width 800; scrolls") + inView},
      {1024, crowded, english, std::string("width 1024; fits") + inView},
      {1280, crowded, english, std::string("width 1280; fits") + inView},
      {1200, SampleContest(), plain, std::string("width 1200; fits") + inView},
  };
  int k = 0;
  for (const auto& c : cases) {
    const std::string name = "screen-" + std::to_string(++k);
    Write(c.results, name + ".html", c.options);
    std::string probe = kLayoutProbe;
    probe.replace(probe.find("PAGE"), 4, name + ".html");
    probe.replace(probe.find("WIDTH"), 5, std::to_string(c.width));
    const fs::path path = dir_ / (name + "-probe.html");
    ruv::testing::WriteBytes(path, probe);
    // The frame's page is read from the probe's: file access across
    // files, and no scroll bars, as on a phone.
    const ToolRun run = Browse(
        chromium, path, {"--allow-file-access-from-files", "--hide-scrollbars", "--dump-dom"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t at = run.out.find("<pre id=\"layout\">");
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_EQ(TextOf(run.out.substr(at, run.out.find("</pre>", at) - at)), c.layout) << name;
  }
}

}  // namespace
}  // namespace ruv::contest
