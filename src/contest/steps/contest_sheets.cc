// Writes the totals table, the score and verdict sheets and the problem list.
#include "contest/steps/contest_sheets.h"

#include <functional>

#include "contest/results/shown_text.h"

namespace ruv::contest {
namespace {

// Fills text with blanks up to width, counted in bytes: after the text when left is true, before
// it otherwise. A text of that width or more comes back whole, so a long name shifts the rest of
// its row and is never cut.
std::string Padded(const std::string& text, int width, bool left) {
  // Compared before subtracting, since the unsigned difference would wrap to a huge count for a
  // text longer than width.
  const std::string blanks(text.size() < static_cast<size_t>(width) ? width - text.size() : 0, ' ');
  return left ? text + blanks : blanks + text;
}

std::string CsvHeading(const ContestResults& results, bool withTotal) {
  std::string line = "contestant";
  for (int t : results.tests) line += ",test " + std::to_string(t);
  if (withTotal) line += ",total";
  return line + "\r\n";
}

std::string CsvMark(const ContestResults& results, bool withTotal) {
  if (!results.incomplete) return "";
  // One comma per test, and one more for the total, keep this row as wide as the heading: two
  // tests with a total give three commas, so four fields.
  return kInterruptedMark + std::string(results.tests.size() + (withTotal ? 1 : 0), ',') + "\r\n";
}

// A CSV sheet: the heading, a row per contestant with a cell per test (and
// the total when asked), and the mark of an interrupted grading.
std::string CsvSheet(const ContestResults& results, bool withTotal,
                     const std::function<std::string(const TestResult*)>& cell,
                     const std::function<std::string(const ContestantResult&)>& total) {
  std::string sheet = CsvHeading(results, withTotal);
  for (const ContestantResult& c : results.contestants) {
    sheet += c.name;
    // The pointer is handed on even when null, so cell must cope with a test that has no result.
    for (int t : results.tests) sheet += "," + cell(ResultOf(c, t));
    // total is called only under withTotal, which lets a sheet without totals pass nullptr;
    // calling an empty std::function would throw.
    if (withTotal) sheet += "," + total(c);
    sheet += "\r\n";
  }
  return sheet + CsvMark(results, withTotal);
}

}  // namespace

std::string VerdictText(const TestResult& test) {
  const std::string text = FactsOf(test.verdict).sheetText;
  // Only a verdict of NotGraded carries its note into the text, as in "not graded: status 106".
  return test.verdict == Verdict::NotGraded ? text + test.note : text;
}

std::string TotalsSheet(const ContestResults& results) {
  std::string sheet = Padded("contestant", 16, true);
  for (int t : results.tests) sheet += Padded(std::to_string(t), 4, false);
  sheet += Padded("total", 7, false) + "\n";
  for (const ContestantResult& c : results.contestants) {
    sheet += Padded(c.name, 16, true);
    for (int t : results.tests) {
      const TestResult* r = ResultOf(c, t);
      // A missing result and one not graded both show as "-", while a graded test without points
      // shows 0.
      const bool counted = r != nullptr && r->verdict != Verdict::NotGraded;
      sheet += Padded(counted ? std::to_string(r->points) : "-", 4, false);
    }
    sheet += Padded(c.complete ? std::to_string(c.total) : "-", 7, false) + "\n";
  }
  if (results.incomplete) sheet += std::string(kInterruptedMark) + "\n";
  return sheet;
}

std::string ScoresSheet(const ContestResults& results) {
  return CsvSheet(
      results, true,
      [](const TestResult* r) {
        // The cell stays empty here, so that 0 always means a graded test.
        return r != nullptr && r->verdict != Verdict::NotGraded ? std::to_string(r->points)
                                                                : std::string();
      },
      [](const ContestantResult& c) { return c.complete ? std::to_string(c.total) : ""; });
}

std::string VerdictsSheet(const ContestResults& results) {
  return CsvSheet(
      results, false,
      [](const TestResult* r) {
        return r != nullptr ? VerdictText(*r) : std::string("not graded");
      },
      nullptr);
}

std::string ProblemsSheet(const ContestResults& results) {
  std::string sheet;
  // The mark leads this list, while in the other sheets it is the last row.
  if (results.incomplete) sheet += std::string(kInterruptedMark) + "\n";
  for (const std::string& line : results.problems) sheet += ShownText(line) + "\n";
  return sheet;
}

}  // namespace ruv::contest
