// The sheets of a graded contest, each made whole from the contest's results
// so that its bytes never depend on the order in which contestants ended.
#pragma once

#include <string>

#include "contest/contest_results.h"

namespace ruv::contest {

// The line that marks every sheet of a contest whose grading was stopped
// (interrupted) before every contestant was graded. (A contestant with a
// run not graded is another thing: no total, and its runs in the problem
// list.)
extern const char kInterruptedMark[];

// totals.txt: the table printed at the end, line ends LF.
std::string TotalsSheet(const ContestResults& results);
// scores.csv: contestant, each test's points, total; RFC 4180, CR LF.
std::string ScoresSheet(const ContestResults& results);
// verdicts.csv: contestant and each test's verdict; RFC 4180, CR LF.
std::string VerdictsSheet(const ContestResults& results);
// problems.txt: one problem a line, LF.
std::string ProblemsSheet(const ContestResults& results);

// Text from outside (a grader's report) as the sheets, the page and the
// screen show it: every control character (0x00 to 0x1F, 0x7F, and the C1
// controls U+0080 to U+009F, or a lone byte 0x80 to 0x9F that is no part of
// a UTF-8 character) as \xHH, each of its bytes in hexadecimal capitals;
// every other byte as it is, a UTF-8 character whole.
std::string ShownText(const std::string& text);

// A verdict as verdicts.csv and the summary name it.
std::string VerdictText(const TestResult& test);

}  // namespace ruv::contest
