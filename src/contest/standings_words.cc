// The page's words in its two languages. The Romanian verdicts are the
// grader's own words (CORECT, INCORECT, ABSENT); the texts of the contest
// and the grader's notes stay as they are, in any language.
#include "contest/standings_words.h"

namespace ruv::contest {
namespace {

// Builds the page's wording as two constant tables, one per language, whose entries are plain text
// or small functions that put a number into a phrase. WordsOf picks the table and MeaningOf picks
// a verdict's text, so a caller passes only the language. Sentences with counts get their plurals
// from Count in English, where only 1 is singular, and mostly from CountRo in Romanian, which has
// a third form with "de". Nothing here changes after start-up, and neither lookup allocates; the
// functions in the tables return new strings.
std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A Romanian count: "1 concurent", "19 concurenți", "20 de concurenți",
// "101 concurenți"; "de" comes before the noun when the number's last two
// digits are 00 or from 20 up.
std::string CountRo(int n, const char* one, const char* many) {
  // Only exactly 1 is singular: 101 goes on to the rule below and takes the plural.
  if (n == 1) return std::string("1 ") + one;
  const int lastTwo = n % 100;
  // Zero also ends in 00 but takes no "de", hence the separate test: 0 gives "0 puncte", 100 gives
  // "100 de puncte", 119 gives "119 puncte" and 120 gives "120 de puncte".
  const bool de = n != 0 && (lastTwo == 0 || lastTwo >= 20);
  return std::to_string(n) + (de ? " de " : " ") + many;
}

// The designated initializers must stay in the order in which PageWords declares its fields. A
// text or function left out would still compile as a null pointer, so a new field needs an entry
// in both tables. The lambdas capture nothing, which is what lets them convert to the struct's
// plain function pointers.
constexpr PageWords kEnglish = {
    .language = "en",
    .standings = "Standings",
    .provisionalTag = " (provisional)",
    .finalStatus = "Final results: every contestant was graded on every test.",
    .provisionalStatus = "Provisional results: ",
    .interrupted = "the grading was interrupted",
    .withRunNotGraded =
        [](int n) { return Count(n, "contestant has", "contestants have") + " a run not graded"; },
    .incompleteBanner =
        "INTERRUPTED: grading was stopped before every contestant was graded; "
        "the contestants not graded yet are not on this page.",
    .gradingBegan = "Grading began ",
    .contestants = [](int n) { return Count(n, "contestant", "contestants"); },
    .unranked =
        [](int n) {
          // Starts with "; " because it continues the line after the count of contestants: for 2,
          // "; 2 have a run not graded, so no total and no rank".
          return "; " + std::to_string(n) + (n == 1 ? " has" : " have") +
                 " a run not graded, so no total and no rank";
        },
    .printFinal = "FINAL RESULTS",
    .printProvisional = "PROVISIONAL RESULTS",
    .page = "page",
    .of = "of",
    .rank = "Rank",
    .contestant = "Contestant",
    .total = "Total",
    .testWorth =
        [](int test, int points) {
          return "test " + std::to_string(test) + ": " + Count(points, "point", "points") +
                 " at most";
        },
    .totalWorth = [](int points) { return Count(points, "point", "points") + " at most"; },
    .noTotal = "no total",
    .noContestant = "No contestant was graded.",
    .correctOf = [](int n) { return "Correct (of " + std::to_string(n) + ")"; },
    .problems = "Problems",
    .noProblem = "None.",
    .notGraded = "not graded: ",
    .noResult = "not graded: no result",
};

constexpr PageWords kRomanian = {
    .language = "ro",
    .standings = "Clasament",
    .provisionalTag = " (provizoriu)",
    .finalStatus = "Rezultate finale: toți concurenții au fost evaluați la toate testele.",
    .provisionalStatus = "Rezultate provizorii: ",
    .interrupted = "evaluarea a fost întreruptă",
    .withRunNotGraded =
        [](int n) {
          // The singular is written out whole because the verb and the object change along with
          // the noun; 20 gives "20 de concurenți au teste neevaluate".
          return n == 1 ? std::string("1 concurent are un test neevaluat")
                        : CountRo(n, "concurent", "concurenți") + " au teste neevaluate";
        },
    .incompleteBanner =
        "EVALUARE ÎNTRERUPTĂ: a fost oprită înainte ca toți concurenții să fie "
        "evaluați; concurenții neevaluați încă nu apar pe această pagină.",
    .gradingBegan = "Evaluarea a început la ",
    .contestants = [](int n) { return CountRo(n, "concurent", "concurenți"); },
    .unranked =
        [](int n) {
          // No noun follows the number here, so CountRo and its "de" are not needed: 20 gives ";
          // 20 au teste neevaluate" and so on.
          return n == 1 ? std::string("; 1 are un test neevaluat, deci nu are total și nici loc")
                        : "; " + std::to_string(n) +
                              " au teste neevaluate, deci nu au total și nici loc";
        },
    .printFinal = "REZULTATE FINALE",
    .printProvisional = "REZULTATE PROVIZORII",
    .page = "pagina",
    .of = "din",
    .rank = "Loc",
    .contestant = "Concurent",
    .total = "Total",
    .testWorth =
        [](int test, int points) {
          return "testul " + std::to_string(test) + ": cel mult " +
                 CountRo(points, "punct", "puncte");
        },
    .totalWorth = [](int points) { return "cel mult " + CountRo(points, "punct", "puncte"); },
    .noTotal = "fără total",
    .noContestant = "Niciun concurent nu a fost evaluat.",
    .correctOf = [](int n) { return "Corecte (din " + std::to_string(n) + ")"; },
    .problems = "Probleme",
    .noProblem = "Niciuna.",
    .notGraded = "neevaluat: ",
    .noResult = "neevaluat: niciun rezultat",
};

}  // namespace

// The reference is to a constant with static lifetime, so it may be kept. Any value other than
// Romanian gets the English table.
const PageWords& WordsOf(PageLanguage language) {
  return language == PageLanguage::Romanian ? kRomanian : kEnglish;
}

const char* MeaningOf(Verdict verdict, PageLanguage language) {
  const bool ro = language == PageLanguage::Romanian;
  // There is no default label, so a compiler that checks switches over enums can point out a
  // verdict added without a text.
  switch (verdict) {
    case Verdict::Correct: return ro ? "CORECT" : "correct";
    case Verdict::Incorrect: return ro ? "INCORECT" : "incorrect";
    case Verdict::Absent: return ro ? "ABSENT: niciun fișier de ieșire" : "absent: no output";
    case Verdict::AbsentNotRegular:
      return ro ? "ABSENT: fișierul de ieșire e o legătură sau nu e un fișier obișnuit"
                : "absent: the output is a link or no regular file";
    case Verdict::NoNumber:
      return ro ? "niciun număr întreg în fișierul de ieșire: 0 puncte"
                : "no whole number: the output holds none, 0 points";
    case Verdict::NotGraded: break;
  }
  // Reached by NotGraded and by any value without a case above, so the result is never null.
  return ro ? "neevaluat: rularea nu a contat" : "not graded: the run did not count";
}

}  // namespace ruv::contest
