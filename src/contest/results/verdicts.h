// The verdicts of a graded test and, in one table, everything the runner
// writes of each: its word in the log, its text on the sheets, its word in
// the check of the references, and its letter, colour and meaning on the
// standings page. A verdict added without its row does not compile.
#pragma once

#include <cstddef>
#include <iterator>

namespace ruv::contest {

// A new verdict also needs its case in VerdictCount below, which the
// compiler asks for (-Wswitch), and its row in kVerdicts, in this order.
enum class Verdict {
  Correct,
  Incorrect,
  Absent,
  // An output that is a link or no regular file, graded absent without
  // being followed.
  AbsentNotRegular,
  // The contestant's output holds no whole number: the grader ended the run
  // with status 106 at its reading and wrote no line. Graded, with 0 points.
  NoNumber,
  // The grader's run did not count (a status other than 0, a signal, a run
  // stopped at the time limit, a score file without its new line).
  NotGraded,
};

struct VerdictFacts {
  Verdict verdict;
  // Its word in the log that --resume reads back: a word, so that a log
  // never depends on the order in which the verdicts are declared.
  const char* logWord;
  // Its text in verdicts.csv; a run not graded's is followed by its note.
  const char* sheetText;
  // What the check of the references says of a reference graded so
  // against itself, after "graded ".
  const char* checkWord;
  // On the standings page: the letter of its cells, their class and its
  // colour (the style sheet's declarations; the colour is only a second
  // sign beside the letter), and what the letter means, in the legend and
  // the cells' titles. The letters serve both languages (N: not graded,
  // neevaluat; L: link, legătură; T: text, no number); the Romanian
  // meanings use the grader's own verdict words.
  const char* letter;
  const char* cssClass;
  const char* colour;
  const char* english;
  const char* romanian;
};

// In the enum's order, which is also the order of the page's legend.
inline constexpr VerdictFacts kVerdicts[] = {
    {.verdict = Verdict::Correct,
     .logWord = "correct",
     .sheetText = "correct",
     .checkWord = "correct",
     .letter = "C",
     .cssClass = "v-c",
     .colour = "background: #bfe8bf;",
     .english = "correct",
     .romanian = "CORECT"},
    {.verdict = Verdict::Incorrect,
     .logWord = "incorrect",
     .sheetText = "incorrect",
     .checkWord = "incorrect",
     .letter = "I",
     .cssClass = "v-i",
     .colour = "background: #f4bcbc;",
     .english = "incorrect",
     .romanian = "INCORECT"},
    {.verdict = Verdict::Absent,
     .logWord = "absent",
     .sheetText = "absent",
     .checkWord = "absent",
     .letter = "A",
     .cssClass = "v-a",
     .colour = "background: #e2e2e2; color: #444;",
     .english = "absent: no output",
     .romanian = "ABSENT: niciun fișier de ieșire"},
    {.verdict = Verdict::AbsentNotRegular,
     .logWord = "absent-not-regular",
     .sheetText = "absent: link or no regular file",
     .checkWord = "absent",
     .letter = "L",
     .cssClass = "v-l",
     .colour = "background: #d9ccee;",
     .english = "absent: the output is a link or no regular file",
     .romanian = "ABSENT: fișierul de ieșire e o legătură sau nu e un fișier obișnuit"},
    {.verdict = Verdict::NoNumber,
     .logWord = "no-number",
     .sheetText = "no whole number: status 106",
     .checkWord = "no whole number",
     .letter = "T",
     .cssClass = "v-t",
     .colour = "background: #bcd9f4;",
     .english = "no whole number: the output holds none, 0 points",
     .romanian = "niciun număr întreg în fișierul de ieșire: 0 puncte"},
    {.verdict = Verdict::NotGraded,
     .logWord = "not-graded",
     .sheetText = "not graded: ",
     .checkWord = "not graded",
     .letter = "N",
     .cssClass = "v-n",
     .colour = "background: #ffd966; outline: 2px dashed #a60; outline-offset: -3px;",
     .english = "not graded: the run did not count",
     .romanian = "neevaluat: rularea nu a contat"},
};

// How many verdicts there are: the values from 0 that are cases here. With
// no default, the compiler refuses a verdict that has no case (-Wswitch,
// an error in every preset), and the checks below a table without a row
// for each.
constexpr std::size_t VerdictCount() {
  for (int value = 0;; ++value) {
    switch (static_cast<Verdict>(value)) {
      case Verdict::Correct:
      case Verdict::Incorrect:
      case Verdict::Absent:
      case Verdict::AbsentNotRegular:
      case Verdict::NoNumber:
      case Verdict::NotGraded: continue;
    }
    return static_cast<std::size_t>(value);
  }
}

constexpr bool RowsInVerdictOrder() {
  for (std::size_t i = 0; i < std::size(kVerdicts); ++i) {
    if (static_cast<std::size_t>(kVerdicts[i].verdict) != i) return false;
  }
  return true;
}

static_assert(std::size(kVerdicts) == VerdictCount(), "every verdict needs its row in kVerdicts");
static_assert(RowsInVerdictOrder(), "the rows of kVerdicts go in the order of Verdict");

constexpr const VerdictFacts& FactsOf(Verdict verdict) {
  return kVerdicts[static_cast<std::size_t>(verdict)];
}

}  // namespace ruv::contest
