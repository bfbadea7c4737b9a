// The standings page: the ranking, each test's verdict as a coloured cell
// with its letter, the legend, and the list of problems, in one HTML file
// with its style sheet inside and nothing else to load.
#include "contest/standings.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "contest/contest_plan.h"
#include "contest/contest_sheets.h"

namespace ruv::contest {
namespace {

// Ties a verdict to its class, letter and meaning, which the legend and the cells both take from
// here. The class must have its rule in kStyle, or the cell gets no colour.
struct VerdictLook {
  Verdict verdict;
  const char* cssClass;
  const char* letter;
  const char* meaning;
};

// The legend's order; the colours are only a second sign beside the letter.
constexpr VerdictLook kLooks[] = {
    {Verdict::Correct, "v-c", "C", "correct"},
    {Verdict::Incorrect, "v-i", "I", "incorrect"},
    {Verdict::Absent, "v-a", "A", "absent: no output"},
    {Verdict::AbsentNotRegular, "v-l", "L", "absent: the output is a link or no regular file"},
    {Verdict::NotGraded, "v-n", "N", "not graded: the run did not count"},
};

const VerdictLook& LookOf(Verdict verdict) {
  for (const VerdictLook& look : kLooks) {
    if (look.verdict == verdict) return look;
  }
  return kLooks[4];
}

// Goes into the page unescaped. Its class names must match those that AppendCell and
// RenderStandings write. In print, the table's head is repeated on each sheet of paper, a row is
// kept from splitting between two, and the cells' colours are asked for exactly.
constexpr std::string_view kStyle = R"(
body { font-family: sans-serif; margin: 1.5em; color: #111; background: #fff; }
h1 { font-size: 1.4em; margin: 0 0 0.4em; }
h2 { font-size: 1.1em; margin: 1.2em 0 0.3em; }
p { margin: 0.3em 0; }
.incomplete { border: 3px solid #b00; background: #fee; padding: 0.4em 0.6em; font-weight: bold; }
table.standings { border-collapse: collapse; margin-top: 0.6em; }
table.standings th, table.standings td { border: 1px solid #888; padding: 0.15em 0.45em; }
table.standings thead th { background: #ddd; }
table.standings td { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }
table.standings th.name { text-align: left; font-weight: normal; white-space: nowrap; }
td.total { font-weight: bold; }
tr.unranked th.name, tr.unranked td.rank, tr.unranked td.total { font-style: italic; }
tr.unranked td.total { background: #ffe08a; }
.mark { display: inline-block; min-width: 1.1em; font-weight: bold; text-align: center; }
.v-c { background: #bfe8bf; }
.v-i { background: #f4bcbc; }
.v-a { background: #e2e2e2; color: #444; }
.v-l { background: #d9ccee; }
.v-n { background: #ffd966; outline: 2px dashed #a60; outline-offset: -3px; }
.legend { list-style: none; padding: 0; margin: 0.5em 0; }
.legend li { display: inline-block; margin: 0 1.2em 0.2em 0; }
.legend .swatch { display: inline-block; border: 1px solid #888; padding: 0 0.35em; }
.problems { margin: 0.3em 0; padding-left: 1.6em; }
@page { size: A4 portrait; margin: 10mm 10mm 10mm 10mm; }
@media print {
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  body { margin: 0; font-size: 7.5pt; }
  h1 { font-size: 11pt; margin: 0 0 1mm; }
  h2 { font-size: 9pt; margin: 3mm 0 1mm; }
  table.standings { margin-top: 1mm; }
  table.standings th, table.standings td { padding: 0 1.2mm; line-height: 5.1mm; }
  thead { display: table-header-group; }
  tr { break-inside: avoid; }
  .legend { margin: 1mm 0; }
}
)";

// The parts are views, so a string built inside the call lives only until that statement ends;
// copying it into the page here is what makes such calls valid.
void Append(std::string& page, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) page.append(part);
}

// The length of the UTF-8 sequence at text[i], or 0 when none starts there.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
  // Measures sequences of two to four bytes only: an ASCII byte gives 0 too, so EscapeHtml deals
  // with those before it calls.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After E0, a second byte below A0 would encode a value under U+0800, an overlong form; the
    // bound of 90 after F0 does the same for values under U+10000.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    // F4 90 would already be past U+10FFFF.
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before any later byte is read: E2 82 at the end of the text needs three bytes where
  // two are left, and gives 0.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// Writes one test's cell: the points or a dash, then the letter, with the meaning as its title. A
// null result stands for a contestant with no entry for the test.
void AppendCell(std::string& page, const TestResult* result) {
  const VerdictLook& look = LookOf(result != nullptr ? result->verdict : Verdict::NotGraded);
  std::string title = look.meaning;
  if (result == nullptr) {
    title = "not graded: no result";
  } else if (result->verdict == Verdict::NotGraded && !result->note.empty()) {
    // The note says more than the general meaning, so it takes its place: "status 2" gives "not
    // graded: status 2". With an empty note the look's own meaning stays.
    title = "not graded: " + result->note;
  }
  // A graded run shows its points even when they are 0; the dash is kept for a missing result or a
  // run not graded, so the two cannot be confused.
  const bool counted = result != nullptr && result->verdict != Verdict::NotGraded;
  Append(page, {"<td class=\"", look.cssClass, "\" title=\"", EscapeHtml(title), "\">",
                counted ? std::to_string(result->points) : std::string("&ndash;"),
                " <span class=\"mark\">", look.letter, "</span></td>"});
}

}  // namespace

// Makes text fit for an element's content and for a quoted attribute, which is why both kinds of
// quotes are replaced: AppendCell puts its result inside a title.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = Utf8Length(text, i);
      if (length == 0) {
        out += '?';
        ++i;
      } else {
        out.append(text, i, length);
        i += length;
      }
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      // Tab is the one control below 0x20 that is kept; a line break becomes '?' too.
      default: out += (c < 0x20 && c != '\t') || c == 0x7F ? '?' : static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

std::string RenderStandings(const ContestResults& results) {
  // Pointers are sorted, not the contestants, so the results passed in keep their own order.
  std::vector<const ContestantResult*> order;
  for (const ContestantResult& c : results.contestants) order.push_back(&c);
  std::sort(order.begin(), order.end(), [](const ContestantResult* a, const ContestantResult* b) {
    // Complete contestants go first, which the ranking below relies on to take a rank from the
    // row's index. Totals of incomplete ones are not compared, as they lack a run; those go by
    // name alone.
    if (a->complete != b->complete) return a->complete;
    if (a->complete && a->total != b->total) return a->total > b->total;
    // std::sort promises no order among equals, so the name has to settle equal totals.
    return ComesBefore(a->name, b->name);
  });
  int unranked = 0;
  for (const ContestantResult* c : order) unranked += c->complete ? 0 : 1;

  const std::string name = EscapeHtml(results.contestName);
  std::string page;
  Append(page,
         {"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n",
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n",
          "<title>Standings", results.incomplete ? " (incomplete)" : "", name.empty() ? "" : ": ",
          name, "</title>\n<style>", kStyle, "</style>\n</head>\n<body>\n<h1>Standings",
          name.empty() ? "" : ": ", name, "</h1>\n"});
  if (results.incomplete) {
    // The same mark as the sheets', so that one search finds it in all of them.
    Append(page, {"<p class=\"incomplete\" id=\"incomplete\">", EscapeHtml(kInterruptedMark),
                  "; the contestants not graded yet are not on this page.</p>\n"});
  }
  Append(page, {"<p id=\"summary\">", std::to_string(order.size()),
                order.size() == 1 ? " contestant" : " contestants"});
  if (unranked > 0) {
    // These contestants are also part of the number written just before.
    Append(page, {"; ", std::to_string(unranked), unranked == 1 ? " has" : " have",
                  " a run not graded, so no total and no rank"});
  }
  page += ".</p>\n<ul class=\"legend\" id=\"legend\">\n";
  for (const VerdictLook& look : kLooks) {
    Append(page, {"<li><span class=\"swatch ", look.cssClass, "\"><span class=\"mark\">",
                  look.letter, "</span></span> ", look.meaning, "</li>\n"});
  }
  page +=
      "</ul>\n<table class=\"standings\" id=\"standings\">\n<thead>\n<tr><th scope=\"col\">Rank"
      "</th><th scope=\"col\">Contestant</th>";
  for (int test : results.tests) {
    Append(page, {"<th scope=\"col\">", std::to_string(test), "</th>"});
  }
  page += "<th scope=\"col\">Total</th></tr>\n</thead>\n<tbody>\n";

  if (order.empty()) {
    // The 3 stands for the rank, contestant and total columns: with 10 tests the cell spans 13.
    Append(page, {"<tr class=\"none\"><td colspan=\"", std::to_string(results.tests.size() + 3),
                  "\">No contestant was graded.</td></tr>\n"});
  }
  int rank = 0;
  const ContestantResult* previous = nullptr;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const ContestantResult& c = *order[i];
    // Equal totals share a rank and the next one skips ahead: 90, 90, 70 rank 1, 1, 3, since a new
    // total takes its row's position and an equal one keeps the rank before it.
    if (c.complete && (previous == nullptr || previous->total != c.total)) {
      rank = static_cast<int>(i) + 1;
    }
    previous = &c;
    Append(page, {"<tr class=\"", c.complete ? "ranked" : "unranked", "\"><td class=\"rank\">",
                  c.complete ? std::to_string(rank) : std::string("&ndash;"),
                  "</td><th scope=\"row\" class=\"name\">", EscapeHtml(c.name), "</th>"});
    // Looked up by test number, in the order of the headings, so a missing result leaves a dash in
    // its own column and shifts no other cell.
    for (int test : results.tests) AppendCell(page, ResultOf(c, test));
    // The partial sum of an incomplete contestant is not shown, so it cannot be read as a final
    // total.
    Append(page, {"<td class=\"total\">", c.complete ? std::to_string(c.total) : "incomplete",
                  "</td></tr>\n"});
  }
  page += "</tbody>\n</table>\n<h2>Problems</h2>\n";
  // The section is written in both cases, under the same id, so an empty list reads "None."
  // instead of being absent.
  if (results.problems.empty()) {
    page += "<p id=\"problems\">None.</p>\n";
  } else {
    page += "<ul class=\"problems\" id=\"problems\">\n";
    for (const std::string& problem : results.problems) {
      Append(page, {"<li>", EscapeHtml(problem), "</li>\n"});
    }
    page += "</ul>\n";
  }
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace ruv::contest
