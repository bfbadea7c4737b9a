// Names between the runner's UTF-8 and the UTF-16 of the Windows W calls.
//
// Kept free of the system's headers, so that the rule is tested on every
// build. A name that Windows hands over may hold a lone surrogate (an
// unpaired half of a UTF-16 pair, which no letter is): it is kept as the
// three bytes UTF-8 would give that code point (the form called WTF-8), so
// that every name listed goes back to the system exactly as it came, and
// is no well-formed UTF-8, which the check refuses and shows as '?'.
#pragma once

#include <cstddef>
#include <string>

namespace ruv::contest {

// UTF-16 code units (a wchar_t each, 16 bits on Windows) as UTF-8.
std::string Utf8OfWide(const std::wstring& wide);

// UTF-8 as UTF-16 code units; a byte that starts no sequence, or a sequence
// cut short, becomes U+FFFD.
std::wstring WideOfUtf8(const std::string& utf8);

}  // namespace ruv::contest
