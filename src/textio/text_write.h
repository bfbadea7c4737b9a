// Writing texts, whole numbers and line ends into a file's buffer.
//
// Text leaves the buffer only when it becomes exactly full, at a line end on
// a character device, and at the close. While a code is pending, writing does
// nothing at all.
#pragma once

#include <cstdint>

#include "textio/short_string.h"
#include "textio/text_file.h"

namespace ruv {

// Writes the text right-aligned in width (a longer text is never cut).
// Can leave 105, 101 or a host error.
void WriteText(TextFile& file, const ShortString& text, int16_t width);

// Writes the decimal form of value right-aligned in width, as WriteText.
void WriteWholeNumber(TextFile& file, int32_t value, int16_t width);

// Writes carriage return and line feed, then flushes a character device.
// Can leave the codes of WriteText.
void WriteLineEnd(TextFile& file);

// The decimal text of value: no leading zeros, a minus sign when negative.
ShortString FormatWholeNumber(int32_t value);

}  // namespace ruv
