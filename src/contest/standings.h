// The standings page of a graded contest: one self-contained HTML file, to
// publish or print, that needs nothing outside itself (no script, no style
// sheet, no image, no address).
#pragma once

#include <string>

#include "contest/contest_results.h"

namespace ruv::contest {

// The page of the results. Contestants every test of whom was graded are
// ranked by total, highest first; equal totals share a rank (1, 2, 2, 4)
// and stand in the order of their names. A contestant with a run not graded
// has no total and no rank, and follows the ranked ones, by name. Each
// test's cell shows its points and its verdict, by colour and by a letter;
// results that are not whole say so at the top. Every text of the contest
// is escaped.
std::string RenderStandings(const ContestResults& results);

// Text as HTML character data or an attribute's value: & < > " ' as
// references, controls and bytes that are not UTF-8 as '?'.
std::string EscapeHtml(const std::string& text);

}  // namespace ruv::contest
