// The standings page of a graded contest: one self-contained HTML file, to
// publish or print, that needs nothing outside itself (no script, no style
// sheet, no image, no address).
#pragma once

#include <string>

#include "contest/results/contest_results.h"

namespace ruv::contest {

enum class PageLanguage { English, Romanian };

// How the page is made, as the operator asked for it.
struct PageOptions {
  // What the heading names after "Standings: "; empty for the contest's name.
  std::string title;
  PageLanguage language = PageLanguage::English;
  // The page to publish: no problem list, and no grader's notes in the
  // titles of the cells.
  bool forPublic = false;
};

// Whether the results are final: the grading ran to its end and every run
// of every contestant was graded. Else they are provisional.
bool ResultsAreFinal(const ContestResults& results);

// The page of the results. Contestants every test of whom was graded are
// ranked by total, highest first; equal totals share a rank (1, 2, 2, 4)
// and stand in the order of their names. A contestant with a run not graded
// has no total and no rank, and follows the ranked ones, by name. Each
// test's cell shows its points and its verdict, by colour and by a letter;
// the heading shows each test's maximum, the foot how many got it right.
// Whether the results are final or provisional is said at the top, and at
// the top of every printed page. Every text of the contest is escaped.
std::string RenderStandings(const ContestResults& results, const PageOptions& options = {});

// Text as HTML character data or an attribute's value: & < > " ' as
// references, controls and bytes that are not UTF-8 as '?'.
std::string EscapeHtml(const std::string& text);

}  // namespace ruv::contest
