// Reading text files: whole numbers and the rest of a line, through one
// scanning loop; and converting texts to whole numbers.
#pragma once

#include <cstdint>

#include "textio/short_string.h"
#include "textio/text_file.h"

namespace ruv {

// Skips characters up to 32 (stopping at an end-of-file mark, 26), gathers a
// token of at most 32 characters above 32 and converts it. Gives 0 when no
// token comes before the end. Can leave 104, 106 or a failed read's code.
int32_t ReadWholeNumber(TextFile& file);

// Consumes the rest of the current line: through its CR and an LF right
// after it, stopping before an end-of-file mark. Can leave 104 or a failed
// read's code.
void SkipRestOfLine(TextFile& file);

// Converts the text after its leading blanks (code 32 only). On success
// errorPosition is 0; on failure the result is 0 and errorPosition the
// 1-based position where the conversion stopped. Leaves no code.
int32_t ParseWholeNumber(const ShortString& text, uint16_t& errorPosition);

struct Conversion {
  bool ok;
  int32_t value;  // meaningful when ok
  uint16_t stop;  // index where the conversion stopped, or the count
};

// An optional sign, then decimal digits or "$" and hexadecimal digits.
Conversion ConvertWholeNumber(const char* chars, uint16_t count);

}  // namespace ruv
