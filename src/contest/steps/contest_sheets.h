// The sheets of a graded contest, each made whole from the contest's results
// so that its bytes never depend on the order in which contestants ended.
#pragma once

#include <string>

#include "contest/results/contest_results.h"

namespace ruv::contest {

// totals.txt: the table printed at the end, line ends LF.
std::string TotalsSheet(const ContestResults& results);
// scores.csv: contestant, each test's points, total; RFC 4180, CR LF.
std::string ScoresSheet(const ContestResults& results);
// verdicts.csv: contestant and each test's verdict; RFC 4180, CR LF.
std::string VerdictsSheet(const ContestResults& results);
// problems.txt: one problem a line, LF.
std::string ProblemsSheet(const ContestResults& results);

// A verdict as verdicts.csv and the summary name it.
std::string VerdictText(const TestResult& test);

}  // namespace ruv::contest
