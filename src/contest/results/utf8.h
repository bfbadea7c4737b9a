// UTF-8 as the runner meets it: in the names of files, the grader's reports
// and the lines it shows. A lone surrogate's three bytes (the form called
// WTF-8, which names from Windows may hold) are read as its code point, and
// are no well-formed UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace ruv::contest {

// The code point at bytes[*at], moving past it; false, moving one byte, when
// no sequence starts there (a byte that starts none, an overlong form, a
// code point past U+10FFFF, a sequence cut short). Surrogates are taken.
bool NextCodePoint(const std::string& bytes, size_t* at, unsigned long* c);

// Appends a code point's UTF-8 bytes.
void AppendUtf8(std::string& out, unsigned long c);

// The length of the well-formed UTF-8 character at text[at]: 1 for ASCII,
// 0 where none begins (a byte that starts none, a surrogate, an overlong
// form, a code point past U+10FFFF, a sequence cut short).
size_t Utf8Length(const std::string& text, size_t at);

// Whether the bytes are well-formed UTF-8 (no surrogate, no overlong form).
bool IsWellFormedUtf8(const std::string& bytes);

}  // namespace ruv::contest
