// The page's words in its two languages. The Romanian verdicts are the
// grader's own words (CORECT, INCORECT, ABSENT); the texts of the contest
// and what the grader printed stay as they are, in any language.
#include "contest/page/standings_words.h"

#include <string_view>

namespace ruv::contest {
namespace {

// Keeps the page's fixed texts in two constant tables and puts finished English problem lines and
// run notes into Romanian by recognising their form. ProblemIn cuts off the name and test number
// and hands the rest to TestProblemInRomanian, which uses RunInRomanian, MisfitInRomanian and
// ReportInRomanian for its pieces; NoteIn asks RunInRomanian alone. An empty string from a parser
// means that the form is not known, and the English text is then given back unchanged. The English
// phrases here must agree letter for letter with the text that arrives, or the line stays in
// English.
std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A Romanian count: "1 concurent", "19 concurenți", "20 de concurenți",
// "101 concurenți"; "de" comes before the noun when the number's last two
// digits are 00 or from 20 up.
std::string CountRo(int n, const char* one, const char* many) {
  if (n == 1) return std::string("1 ") + one;
  const int lastTwo = n % 100;
  // Zero also leaves a remainder of 0, so it is kept out by hand: 0 gives "0 puncte", 100 gives
  // "100 de puncte", 119 gives "119 puncte".
  const bool de = n != 0 && (lastTwo == 0 || lastTwo >= 20);
  return std::to_string(n) + (de ? " de " : " ") + many;
}

// The designators must stand in the order in which PageWords declares its fields, and a pointer
// left out would be null. The lambdas capture nothing, which lets them turn into the plain
// function pointers the struct holds.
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
          // The number stands without a noun here, so CountRo and its "de" are not used: 20 gives
          // "; 20 au teste neevaluate", and so on.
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

// Takes a start off a text when it begins so.
bool Take(std::string_view& text, std::string_view start) {
  // The text changes only on a match. In a chain joined by && a later miss leaves the earlier
  // parts taken, so callers set their view back before they try another form.
  if (!text.starts_with(start)) return false;
  text.remove_prefix(start.size());
  return true;
}

// Takes a whole number off a text's start, into digits.
bool TakeNumber(std::string_view& text, std::string* digits) {
  // Only the digits 0 to 9 count, with no sign. They are kept as text, so a long number cannot
  // overflow and leading zeros stay. Without a digit, both arguments are left alone.
  size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  if (n == 0) return false;
  digits->assign(text.substr(0, n));
  text.remove_prefix(n);
  return true;
}

// What a run did, in Romanian; empty for a text of another form.
std::string RunInRomanian(std::string_view what) {
  // A form with a number must be used up to its end: "status 3" becomes "cod de ieșire 3", while
  // "status 3x" leaves an "x" over and is not taken.
  std::string n;
  std::string_view s = what;
  if (Take(s, "status ") && TakeNumber(s, &n) && s.empty()) return "cod de ieșire " + n;
  s = what;
  if (Take(s, "ended by signal ") && TakeNumber(s, &n) && s.empty()) {
    return "oprit de semnalul " + n;
  }
  s = what;
  if (Take(s, "stopped after ") && TakeNumber(s, &n) && Take(s, " s") && s.empty()) {
    return "oprit după " + n + " s";
  }
  if (what == "no output file") return "fișierul cu ce tipărește nu a putut fi făcut";
  if (what == "not started") return "nepornit";
  if (what == "score line not a number") return "linia de punctaj nu e un număr";
  if (what == "unexpected output") return "a tipărit altceva";
  if (what == "output not read") return "fișierul de ieșire nu a fost citit";
  if (what == "verdict does not fit") return "verdictul nu se potrivește";
  return "";
}

// Why a verdict does not fit its test and contestant, in Romanian; empty for
// a text of another form. What the grader printed is quoted as it is.
std::string MisfitInRomanian(std::string_view why) {
  std::string_view s = why;
  // Cuts s at the last place where the words stand: what precedes goes to the caller's string, and
  // s goes on after them. The last place is used because the part before is free text that may
  // hold the same words. When they are not found, s stays as it was.
  auto split = [&](std::string_view between, std::string* before) {
    const size_t at = s.rfind(between);
    if (at == std::string_view::npos) return false;
    *before = std::string(s.substr(0, at));
    s.remove_prefix(at + between.size());
    return true;
  };
  std::string given;
  std::string test;
  std::string worth;
  if (why == "the verdict says no output was given, and the run was given one") {
    return "verdictul spune că nu s-a dat niciun fișier de ieșire, iar rularea a primit unul";
  }
  if (why == "the verdict grades an output, and the run was given none") {
    return "verdictul notează un fișier de ieșire, iar rularea nu a primit niciunul";
  }
  // For "the verdict is of test 3, not of test 4", given is 3 and test is 4; given may be any
  // text, but test must be digits.
  if (Take(s, "the verdict is of test ") && split(", not of test ", &given) &&
      TakeNumber(s, &test) && s.empty()) {
    return "verdictul e al testului " + given + ", nu al testului " + test;
  }
  s = why;
  // The closing quote is checked but left in s, so the Romanian text ends with it and adds none.
  if (Take(s, "the verdict names the contestant \"") && split("\", not \"", &given) &&
      s.ends_with('"')) {
    return "verdictul numește concurentul \"" + given + "\", nu \"" + std::string(s);
  }
  for (const auto& [english, romanian] :
       {std::pair<std::string_view, std::string_view>{"the verdict gives ", "verdictul dă "},
        {"the score line gives ", "linia de punctaj dă "}}) {
    s = why;
    if (!Take(s, english)) continue;
    // "the score line gives 12 points, and test 3 is worth 10" leaves given 12, test 3 and worth
    // 10.
    if (split(" points, and test ", &given) && TakeNumber(s, &test) && Take(s, " is worth ") &&
        TakeNumber(s, &worth) && s.empty()) {
      return std::string(romanian) + given + " puncte, iar testul " + test + " valorează " + worth;
    }
    // The try above may have moved s, so it is set back; the opening is known to match by now, so
    // the result of Take is not looked at.
    s = why;
    Take(s, english);
    if (english.starts_with("the score line") && split(" points to an ", &given)) {
      if (s == "absent verdict")
        return std::string(romanian) + given + " puncte unui verdict ABSENT";
      if (s == "incorrect verdict") {
        return std::string(romanian) + given + " puncte unui verdict INCORECT";
      }
    }
  }
  return "";
}

// The grader's report, as it is, or that there was none.
std::string ReportInRomanian(std::string_view report) {
  return report == "no report" ? "niciun raport" : std::string(report);
}

// What follows "NAME test T: " in a problem line, in Romanian; empty for a
// text of another form.
std::string TestProblemInRomanian(std::string_view rest) {
  // The forms told by their opening are tried before the text is cut at a comma, since the reason
  // at their end may hold commas of its own.
  std::string_view s = rest;
  if (rest == "graded absent: the output is a link") {
    return "evaluat ABSENT: fișierul de ieșire e o legătură";
  }
  if (rest == "graded absent: the output is not a regular file") {
    return "evaluat ABSENT: fișierul de ieșire nu e un fișier obișnuit";
  }
  if (Take(s, "not graded: the output could not be read: ")) {
    return "neevaluat: fișierul de ieșire nu a putut fi citit: " + std::string(s);
  }
  s = rest;
  if (Take(s, "not started: ")) return "nepornit: " + std::string(s);
  s = rest;
  if (Take(s, "no whole number, 0 points: ")) {
    return "niciun număr întreg, 0 puncte: " + std::string(s);
  }
  // What the run did, what it left in the score file, and the report.
  const size_t comma = rest.find(", ");
  if (comma == std::string_view::npos) return "";
  // The first comma is the right cut, as no run text known to RunInRomanian holds one. An unknown
  // run gives up the whole text, so that it does not come out in two languages.
  const std::string what = RunInRomanian(rest.substr(0, comma));
  if (what.empty()) return "";
  s = rest.substr(comma + 2);
  if (Take(s, "no score line: ")) return what + ", nicio linie de punctaj: " + ReportInRomanian(s);
  // The score line is the grader's own, any text: the words after it are
  // found from the end, or at the report's start.
  if (Take(s, "score line ")) {
    for (const std::string_view end : {" not counted: unexpected output", " not counted: no report",
                                       " is no number: no report"}) {
      if (!s.ends_with(end)) continue;
      const std::string line(s.substr(0, s.size() - end.size()));
      if (end == " not counted: unexpected output") {
        return what + ", linia de punctaj " + line + " necontată: a tipărit altceva";
      }
      return what + ", linia de punctaj " + line +
             (end.starts_with(" is") ? " nu e un număr" : " necontată") + ": niciun raport";
    }
    // A verdict that does not fit: its reason follows the last such words.
    if (const size_t at = s.rfind(" not counted: the "); at != std::string_view::npos) {
      // The 14 characters of " not counted: " are skipped and "the " is kept, because the reasons
      // MisfitInRomanian knows begin with it.
      const std::string why = MisfitInRomanian(s.substr(at + 14));
      if (!why.empty()) {
        return what + ", linia de punctaj " + std::string(s.substr(0, at)) + " necontată: " + why;
      }
    }
    for (const std::string_view middle : {" not counted: ", " is no number: "}) {
      // Here the first match is taken, since the report that follows may repeat the words.
      // "Runtime error " is searched for but not cut off, so the report keeps it.
      const size_t at = s.find(std::string(middle) + "Runtime error ");
      if (at == std::string_view::npos) continue;
      return what + ", linia de punctaj " + std::string(s.substr(0, at)) +
             (middle.starts_with(" is") ? " nu e un număr: " : " necontată: ") +
             std::string(s.substr(at + middle.size()));
    }
  }
  return "";
}

}  // namespace

// Any value but Romanian gives the English table. Both tables are constants, so the reference
// stays good for the whole run.
const PageWords& WordsOf(PageLanguage language) {
  return language == PageLanguage::Romanian ? kRomanian : kEnglish;
}

std::string NoteIn(const std::string& note, PageLanguage language) {
  if (language != PageLanguage::Romanian) return note;
  const std::string said = RunInRomanian(note);
  return said.empty() ? note : said;
}

// Tries a contestant's test first, then a contestant, then the notes of the contest. A line that
// does not fit one form falls through to the next.
std::string ProblemIn(const std::string& line, PageLanguage language) {
  if (language != PageLanguage::Romanian) return line;
  const std::string_view all = line;
  std::string said;
  // A contestant's test: "NAME test T: ..." (a name holds no blank).
  const size_t blank = all.find(' ');
  // The blank stays at the start of s so that " test " can match with it.
  std::string_view s = blank == std::string_view::npos ? "" : all.substr(blank);
  std::string test;
  if (blank != std::string_view::npos && Take(s, " test ") && TakeNumber(s, &test) &&
      Take(s, ": ")) {
    said = TestProblemInRomanian(s);
    if (!said.empty()) return std::string(all.substr(0, blank)) + " testul " + test + ": " + said;
  }
  // A contestant: "NAME: ...".
  const size_t colon = all.find(": ");
  // A blank before the colon means that the text is no bare name, and the line is left to the
  // notes below.
  if (colon != std::string_view::npos && all.substr(0, colon).find(' ') == std::string_view::npos) {
    const std::string name(all.substr(0, colon));
    s = all.substr(colon + 2);
    if (s == "no outputs (0.out to 9.out), every test graded absent") {
      return name +
             ": niciun fișier de ieșire (0.out până la 9.out), toate testele evaluate ABSENT";
    }
    if (Take(s, "ignored \"") && s.ends_with("\", not an output")) {
      // 16 is the length of the ending just matched, with its opening quote, which is written
      // again in Romanian.
      return name + ": ignorat \"" + std::string(s.substr(0, s.size() - 16)) +
             "\", nu e un fișier de ieșire";
    }
  }
  // The check's notes of the contest.
  s = all;
  if (Take(s, "contestants/") && s.ends_with(": skipped, a hidden entry")) {
    return "contestants/" + std::string(s.substr(0, s.size() - 25)) + ": omis, o intrare ascunsă";
  }
  const std::string_view unpacked = ": the results cannot be unpacked on Windows";
  if (all.ends_with(unpacked)) {
    // The line is peeled from its end: first the shared ending, then one of three reasons. What is
    // left is the head, where only the runner's words are replaced.
    s = all.substr(0, all.size() - unpacked.size());
    const std::string rest = ": rezultatele nu pot fi despachetate pe Windows";
    for (const auto& [english, romanian] :
         {std::pair<std::string_view, std::string_view>{": a name that Windows keeps for a device",
                                                        ": un nume pe care Windows îl păstrează "
                                                        "pentru un dispozitiv"},
          {", which Windows cuts off", ", pe care Windows îl taie"},
          {": names equal but for case, which Windows holds as one",
           ": nume egale până la mari și mici, pe care Windows le ține drept unul"}}) {
      if (!s.ends_with(english)) continue;
      std::string head(s.substr(0, s.size() - english.size()));
      // 10 and 11 are the lengths of "contestant" and "contestants"; the cut keeps the blank and
      // the quote that follow.
      if (head.starts_with("contestant \"")) head = "concurentul" + head.substr(10);
      if (head.starts_with("contestants \"")) {
        head = "concurenții" + head.substr(11);
        const size_t and_ = head.find("\" and \"");
        if (and_ != std::string::npos) head.replace(and_, 7, "\" și \"");
      }
      // 20 is the length of the searched words. The head `contestant "x.": a name ending in '.'`
      // becomes `concurentul "x.": un nume terminat în '.'`.
      if (head.find(": a name ending in '") != std::string::npos) {
        head.replace(head.find(": a name ending in '"), 20, ": un nume terminat în '");
      }
      return head + std::string(romanian) + rest;
    }
  }
  return line;
}

const char* MeaningOf(Verdict verdict, PageLanguage language) {
  const VerdictFacts& facts = FactsOf(verdict);
  return language == PageLanguage::Romanian ? facts.romanian : facts.english;
}

}  // namespace ruv::contest
