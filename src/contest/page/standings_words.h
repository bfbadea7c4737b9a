// The words of the standings page, in English and in Romanian: every label,
// sentence and verdict meaning it shows, counts with their plurals.
#pragma once

#include <string>

#include "contest/page/standings.h"
#include "contest/results/contest_results.h"

namespace ruv::contest {

struct PageWords {
  const char* language;  // the page's lang attribute
  const char* standings;
  const char* provisionalTag;  // after "Standings" in the title and heading
  const char* finalStatus;
  const char* provisionalStatus;  // followed by the reasons, "; " between them
  const char* interrupted;
  std::string (*withRunNotGraded)(int contestants);
  // The banner of an interrupted grading.
  const char* incompleteBanner;
  const char* gradingBegan;  // followed by the date and time
  std::string (*contestants)(int count);
  std::string (*unranked)(int count);  // after the count of contestants
  // The line at the top of every printed page: the status, "page", "of".
  const char* printFinal;
  const char* printProvisional;
  const char* page;
  const char* of;
  const char* rank;
  const char* contestant;
  const char* total;
  std::string (*testWorth)(int test, int points);  // the title of a test's heading
  std::string (*totalWorth)(int points);
  const char* noTotal;  // the total of a contestant with a run not graded
  const char* noContestant;
  std::string (*correctOf)(int contestants);  // the heading of the foot's row
  const char* problems;
  const char* noProblem;
  const char* notGraded;  // before the grader's note on a run not graded
  const char* noResult;   // a test with no result at all
};

const PageWords& WordsOf(PageLanguage language);

// What a verdict's letter means, in the legend and the cells' titles.
const char* MeaningOf(Verdict verdict, PageLanguage language);

// A line of the problem list, and a run's note, in the page's language:
// the runner's own words said in it, while the names, the grader's report
// and score line and the system's reasons stay as they are. A line of a
// form not known here stays as it is.
std::string ProblemIn(const std::string& line, PageLanguage language);
std::string NoteIn(const std::string& note, PageLanguage language);

}  // namespace ruv::contest
