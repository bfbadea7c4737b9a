// The standings page: the ranking, each test's verdict as a coloured cell
// with its letter, each test's maximum and how many got it right, the
// legend, the list of problems, and whether the results are final, in one
// HTML file with its style sheet inside and nothing else to load.
#include "contest/page/standings.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "contest/page/standings_words.h"
#include "contest/results/shown_text.h"
#include "contest/results/utf8.h"

namespace ruv::contest {
namespace {

// The rank's column has a fixed width so that the name's column can stay
// in view beside it, on a screen too narrow for the table; a name takes at
// most a quarter of the screen (45 mm printed), wrapping, so that the tests
// between it and the total always have room. Every text from outside (the
// title, a name) is isolated, so that a right-to-left mark in it never
// turns the runner's own words around.
constexpr std::string_view kStyle = R"(
body { font-family: sans-serif; margin: 1.5em; color: #111; background: #fff; }
h1, p, li, th.name { overflow-wrap: anywhere; }
bdi { unicode-bidi: isolate; }
h1 { font-size: 1.4em; margin: 0 0 0.4em; }
h2 { font-size: 1.1em; margin: 1.2em 0 0.3em; }
p { margin: 0.3em 0; }
.status { display: inline-block; font-weight: bold; padding: 0.25em 0.6em; border: 2px solid; }
.status.final { border-color: #2a7a2a; background: #e4f4e4; }
.status.provisional { border-color: #b00; background: #fee; color: #800; }
.incomplete { border: 3px solid #b00; background: #fee; padding: 0.4em 0.6em; font-weight: bold; }
.scroll { overflow-x: auto; margin-top: 0.6em; }
table.standings { border-collapse: separate; border-spacing: 0; }
table.standings th, table.standings td { border: 0 solid #888; border-width: 0 1px 1px 0; padding: 0.15em 0.45em; }
table.standings tr > :first-child { border-left-width: 1px; }
table.standings thead th { background: #ddd; border-top-width: 1px; vertical-align: bottom; }
table.standings td { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }
table.standings th.name { text-align: left; font-weight: normal; }
table.standings th.name > bdi { display: block; max-width: 25vw; }
table.standings thead th.name { font-weight: bold; }
.worth { display: block; font-weight: normal; font-size: 0.85em; }
.rank, .name, .total, .foot { position: sticky; z-index: 1; background: #fff; }
.rank { left: 0; width: 3.8em; min-width: 3.8em; box-sizing: border-box; }
.name { left: 3.8em; }
.foot { left: 0; text-align: left; font-weight: normal; }
.total { right: 0; border-left: 1px solid #888; }
td.total { font-weight: bold; }
tr.unranked th.name, tr.unranked td.rank, tr.unranked td.total { font-style: italic; }
tr.unranked td.total { background: #ffe08a; }
tfoot th, tfoot td { background: #f2f2f2; }
table.standings tfoot th.foot { background: #f2f2f2; }
.mark { display: inline-block; min-width: 1.1em; font-weight: bold; text-align: center; }
)";
// The style sheet after the colour of each verdict's cells, which come from
// the table of the verdicts, between kStyle and this.
constexpr std::string_view kStyleAfterVerdicts =
    R"(.legend { list-style: none; padding: 0; margin: 0.5em 0; }
.legend li { display: inline-block; margin: 0 1.2em 0.2em 0; }
.legend .swatch { display: inline-block; border: 1px solid #888; padding: 0 0.35em; }
.problems { margin: 0.3em 0; padding-left: 1.6em; }
@media (max-width: 40em) {
  body { margin: 0.6em; }
  table.standings { font-size: 0.9em; }
  table.standings th.name { min-width: 8.5em; }
}
@media print {
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  body { margin: 0; font-size: 7.5pt; }
  h1 { font-size: 11pt; margin: 0 0 1mm; }
  h2 { font-size: 9pt; margin: 3mm 0 1mm; }
  .scroll { overflow: visible; margin-top: 1mm; }
  .rank, .name, .total, .foot { position: static; }
  table.standings { border-collapse: collapse; }
  table.standings th, table.standings td { border-width: 1px; padding: 0 1.2mm; line-height: 5.1mm; }
  table.standings thead th { white-space: nowrap; }
  table.standings th.name > bdi { max-width: 45mm; }
  .worth { display: inline; }
  .worth::before { content: " "; }
  thead { display: table-header-group; }
  tfoot { display: table-row-group; }
  tr { break-inside: avoid; }
  .legend { margin: 1mm 0; }
}
)";

void Append(std::string& page, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) page.append(part);
}

// Text with each well-formed UTF-8 sequence kept, each byte that begins
// none as '?', and each ASCII character as ascii(c, out) puts it.
template <typename Ascii>
std::string EachCharacter(const std::string& text, Ascii ascii) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ascii(c, out);
      ++i;
      continue;
    }
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) {
      out += '?';
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

// Text as a CSS string's content, for the line of every printed page: every
// ASCII character but letters, digits and the blank as a hexadecimal
// escape, so that nothing in it can end the string or the style sheet;
// controls and bytes that are not UTF-8 as '?'.
std::string CssText(const std::string& text) {
  return EachCharacter(text, [](unsigned char c, std::string& out) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') {
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      out += '?';
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%x ", c);
      out += escape;
    }
  });
}

int WorthOf(int test) { return test >= 0 && test < kTestCount ? TestPoints[test] : 0; }

struct Cell {
  const TestResult* result;
  const PageWords& words;
  const PageOptions& options;
};

void AppendCell(std::string& page, const Cell& cell) {
  const TestResult* result = cell.result;
  const Verdict verdict = result != nullptr ? result->verdict : Verdict::NotGraded;
  const VerdictFacts& facts = FactsOf(verdict);
  std::string title = MeaningOf(verdict, cell.options.language);
  if (result == nullptr) {
    title = cell.words.noResult;
  } else if (verdict == Verdict::NotGraded && !result->note.empty() && !cell.options.forPublic) {
    title = cell.words.notGraded + NoteIn(result->note, cell.options.language);
  }
  const bool counted = result != nullptr && verdict != Verdict::NotGraded;
  Append(page, {"<td class=\"", facts.cssClass, "\" title=\"", EscapeHtml(title), "\">",
                counted ? std::to_string(result->points) : std::string("&ndash;"),
                " <span class=\"mark\">", facts.letter, "</span></td>"});
}

// The printed page: A4 portrait, 10 mm margins, and in the top margin of
// every page whether the results are final, the heading and the page.
void AppendPrintedLine(std::string& page, bool final, const std::string& title,
                       const PageWords& words) {
  // A title longer than the line can hold is cut, so that the line stays
  // one line, above the heading, with the page's number at its end.
  constexpr std::size_t kShown = 40;
  std::string shown;
  std::size_t characters = 0, at = 0;
  while (at < title.size() && characters < kShown) {
    const std::size_t length = std::max<std::size_t>(Utf8Length(title, at), 1);
    if (characters + 1 == kShown && at + length < title.size()) break;
    shown.append(title, at, length);
    at += length;
    ++characters;
  }
  if (at < title.size()) shown += "\u2026";
  Append(page,
         {"@page { size: A4 portrait; margin: 10mm; @top-left { content: \"",
          final ? words.printFinal : words.printProvisional, " \\b7  ", words.standings,
          title.empty() ? "" : "\\3a  \\2068 ", CssText(shown), title.empty() ? "" : "\\2069 ",
          " \\b7  ", words.page, " \" counter(page) \" ", words.of,
          " \" counter(pages); font: bold 8pt sans-serif; white-space: nowrap; color: ",
          final ? "#111" : "#b00", "; } }\n"});
}

}  // namespace

std::string EscapeHtml(const std::string& text) {
  return EachCharacter(text, [](unsigned char c, std::string& out) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += (c < 0x20 && c != '\t') || c == 0x7F ? '?' : static_cast<char>(c);
    }
  });
}

bool ResultsAreFinal(const ContestResults& results) {
  if (results.incomplete) return false;
  for (const ContestantResult& c : results.contestants) {
    if (!c.complete) return false;
  }
  return true;
}

namespace {

// What every part of the page is made from.
struct Standings {
  const ContestResults& results;
  const PageOptions& options;
  const PageWords& words;
  // The contestants in the page's order: the ranked ones by total, then
  // those with a run not graded, each by name.
  std::vector<const ContestantResult*> order;
  int unranked = 0;
  bool final = false;
  // What the title and the heading name: the operator's title, else the
  // contest's name; and it escaped.
  const std::string& title;
  std::string shownTitle;
  const char* tag;  // after "Standings": empty, or that the results are provisional
};

std::vector<const ContestantResult*> PageOrder(const ContestResults& results) {
  std::vector<const ContestantResult*> order;
  for (const ContestantResult& c : results.contestants) order.push_back(&c);
  std::sort(order.begin(), order.end(), [](const ContestantResult* a, const ContestantResult* b) {
    if (a->complete != b->complete) return a->complete;
    if (a->complete && a->total != b->total) return a->total > b->total;
    return ComesBefore(a->name, b->name);
  });
  return order;
}

// The head, with the style sheet and the line of every printed page.
void AppendHead(std::string& page, const Standings& s) {
  Append(page, {"<!DOCTYPE html>\n<html lang=\"", s.words.language,
                "\">\n<head>\n<meta charset=\"utf-8\">\n",
                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n",
                "<title>", s.words.standings, s.tag, s.shownTitle.empty() ? "" : ": ", s.shownTitle,
                "</title>\n<style>", kStyle});
  for (const VerdictFacts& facts : kVerdicts) {
    Append(page, {".", facts.cssClass, " { ", facts.colour, " }\n"});
  }
  page += kStyleAfterVerdicts;
  AppendPrintedLine(page, s.final, s.title, s.words);
  page += "</style>\n</head>\n<body>\n";
}

// The banner of an interrupted grading, the heading, whether the results
// are final and why not, when the grading began, and how many contestants.
void AppendHeading(std::string& page, const Standings& s) {
  const PageWords& words = s.words;
  // After an interrupt the banner comes first, above the heading.
  if (s.results.incomplete) {
    Append(page, {"<p class=\"incomplete\" id=\"incomplete\">", words.incompleteBanner, "</p>\n"});
  }
  Append(page, {"<h1>", words.standings, s.tag, s.shownTitle.empty() ? "" : ": <bdi>", s.shownTitle,
                s.shownTitle.empty() ? "" : "</bdi>", "</h1>\n"});

  if (s.final) {
    Append(page, {"<p class=\"status final\" id=\"status\">", words.finalStatus, "</p>\n"});
  } else {
    Append(page, {"<p class=\"status provisional\" id=\"status\">", words.provisionalStatus});
    if (s.results.incomplete) page += words.interrupted;
    if (s.results.incomplete && s.unranked > 0) page += "; ";
    if (s.unranked > 0) page += words.withRunNotGraded(s.unranked);
    page += ".</p>\n";
  }
  if (!s.results.gradedAt.empty()) {
    Append(page,
           {"<p id=\"graded-at\">", words.gradingBegan, EscapeHtml(s.results.gradedAt), ".</p>\n"});
  }
  Append(page, {"<p id=\"summary\">", words.contestants(static_cast<int>(s.order.size())),
                s.unranked > 0 ? words.unranked(s.unranked) : "", ".</p>\n"});
}

// Each verdict's letter and colour, and what it means.
void AppendLegend(std::string& page, const Standings& s) {
  page += "<ul class=\"legend\" id=\"legend\">\n";
  for (const VerdictFacts& facts : kVerdicts) {
    Append(page,
           {"<li><span class=\"swatch ", facts.cssClass, "\"><span class=\"mark\">", facts.letter,
            "</span></span> ", MeaningOf(facts.verdict, s.options.language), "</li>\n"});
  }
  page += "</ul>\n";
}

// The table's heading: each test with its maximum, and the total's.
void AppendTableHead(std::string& page, const Standings& s) {
  const PageWords& words = s.words;
  Append(page, {"<thead>\n<tr><th scope=\"col\" class=\"rank\">", words.rank,
                "</th><th scope=\"col\" class=\"name\">", words.contestant, "</th>"});
  int most = 0;
  for (int test : s.results.tests) {
    most += WorthOf(test);
    Append(page, {"<th scope=\"col\" title=\"", words.testWorth(test, WorthOf(test)), "\">",
                  std::to_string(test), "<span class=\"worth\">/", std::to_string(WorthOf(test)),
                  "</span></th>"});
  }
  Append(page,
         {"<th scope=\"col\" class=\"total\" title=\"", words.totalWorth(most), "\">", words.total,
          "<span class=\"worth\">/", std::to_string(most), "</span></th></tr>\n</thead>\n"});
}

// A row for each contestant: the rank (shared by equal totals), the name,
// a cell for each test and the total.
void AppendTableBody(std::string& page, const Standings& s) {
  page += "<tbody>\n";
  if (s.order.empty()) {
    Append(page, {"<tr class=\"none\"><td colspan=\"", std::to_string(s.results.tests.size() + 3),
                  "\">", s.words.noContestant, "</td></tr>\n"});
  }
  int rank = 0;
  const ContestantResult* previous = nullptr;
  for (std::size_t i = 0; i < s.order.size(); ++i) {
    const ContestantResult& c = *s.order[i];
    if (c.complete && (previous == nullptr || previous->total != c.total)) {
      rank = static_cast<int>(i) + 1;
    }
    previous = &c;
    Append(page,
           {"<tr class=\"", c.complete ? "ranked" : "unranked", "\"><td class=\"rank\">",
            c.complete ? std::to_string(rank) : std::string("&ndash;"),
            "</td><th scope=\"row\" class=\"name\"><bdi>", EscapeHtml(c.name), "</bdi></th>"});
    for (int test : s.results.tests) AppendCell(page, {ResultOf(c, test), s.words, s.options});
    Append(page, {"<td class=\"total\">", c.complete ? std::to_string(c.total) : s.words.noTotal,
                  "</td></tr>\n"});
  }
  page += "</tbody>\n";
}

// The foot: how many contestants got each test right.
void AppendTableFoot(std::string& page, const Standings& s) {
  Append(page, {"<tfoot>\n<tr class=\"correct\" id=\"correct\"><th scope=\"row\" colspan=\"2\" "
                "class=\"foot\">",
                s.words.correctOf(static_cast<int>(s.order.size())), "</th>"});
  for (int test : s.results.tests) {
    int right = 0;
    for (const ContestantResult* c : s.order) {
      const TestResult* r = ResultOf(*c, test);
      right += r != nullptr && r->verdict == Verdict::Correct ? 1 : 0;
    }
    Append(page, {"<td>", std::to_string(right), "</td>"});
  }
  page += "<td class=\"total\"></td></tr>\n</tfoot>\n";
}

void AppendTable(std::string& page, const Standings& s) {
  page += "<div class=\"scroll\">\n<table class=\"standings\" id=\"standings\">\n";
  AppendTableHead(page, s);
  AppendTableBody(page, s);
  if (!s.order.empty()) AppendTableFoot(page, s);
  page += "</table>\n</div>\n";
}

// The list of problems, each line in the page's language.
void AppendProblems(std::string& page, const Standings& s) {
  Append(page, {"<h2>", s.words.problems, "</h2>\n"});
  if (s.results.problems.empty()) {
    Append(page, {"<p id=\"problems\">", s.words.noProblem, "</p>\n"});
    return;
  }
  page += "<ul class=\"problems\" id=\"problems\">\n";
  std::unordered_set<std::string> names;
  for (const ContestantResult& c : s.results.contestants) names.insert(c.name);
  for (const std::string& problem : s.results.problems) {
    // A contestant's name that begins the line (a name holds no blank and
    // no colon) is isolated from the runner's words after it.
    const std::string line = ShownText(ProblemIn(problem, s.options.language));
    std::size_t name = std::min(line.find_first_of(" :"), line.size());
    if (names.count(line.substr(0, name)) == 0) name = 0;
    const std::string shownName =
        name == 0 ? "" : "<bdi>" + EscapeHtml(line.substr(0, name)) + "</bdi>";
    Append(page, {"<li>", shownName, EscapeHtml(line.substr(name)), "</li>\n"});
  }
  page += "</ul>\n";
}

}  // namespace

std::string RenderStandings(const ContestResults& results, const PageOptions& options) {
  const PageWords& words = WordsOf(options.language);
  const bool final = ResultsAreFinal(results);
  const std::string& title = options.title.empty() ? results.contestName : options.title;
  Standings s{.results = results,
              .options = options,
              .words = words,
              .order = PageOrder(results),
              .final = final,
              .title = title,
              .shownTitle = EscapeHtml(title),
              .tag = final ? "" : words.provisionalTag};
  for (const ContestantResult* c : s.order) s.unranked += c->complete ? 0 : 1;

  std::string page;
  AppendHead(page, s);
  AppendHeading(page, s);
  AppendLegend(page, s);
  AppendTable(page, s);
  if (!options.forPublic) AppendProblems(page, s);
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace ruv::contest
