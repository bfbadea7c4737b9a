// Grading the contestant's answer against the reference: the steps of a
// grading run from the contestant's open to the comparison of the two
// numbers. The grader runs them between its score file and its verdict
// lines; the checkers that judges run call the same steps, so that both
// give one verdict for one pair of answers.
#pragma once

#include <cstdint>

#include "grader/check_sites.h"
#include "textio/text_file.h"

namespace ruv {

enum class AnswerVerdict : uint8_t { Correct, Incorrect, Absent, Failed };

struct AnswerGrade {
  AnswerVerdict verdict;
  // Correct and Incorrect: the low 16 bits of each answer's number.
  int16_t contestantValue;
  int16_t referenceValue;
  // Absent: the code of the contestant's open. Failed: the code that the
  // check found, still pending.
  uint16_t code;
  // Failed: the check that found it. Absent: the contestant's open, which
  // found it so; no check is made there.
  CheckSite site;
};

// Opens the contestant's answer, already bound to its name, for reading,
// then reads both answers as ReadAnswers does. The open never waits, and
// the answer counts only as a regular file that is neither the reference
// nor the score file (when there is one). An answer that is not there for
// the contestant (no such file or path, access denied, no file of its own)
// is Absent, and the code is taken; any other failure of the open is the
// grader's own: Failed at ContestantOpen, the code still pending. Expects no
// code pending and the reference open.
AnswerGrade GradeAnswers(TextFile& contestant, TextFile& reference, const TextFile* score);

// Reads the first whole number of the contestant's answer, then the
// reference's, each followed by the rest of its line, and compares their
// low 16 bits. A code pending after either read is Failed at that read's
// check, and stays pending. Expects no code pending and both files open.
AnswerGrade ReadAnswers(TextFile& contestant, TextFile& reference);

}  // namespace ruv
