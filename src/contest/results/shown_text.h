// How the runner shows text from outside, on its sheets, its page and the
// screen.
#pragma once

#include <string>

namespace ruv::contest {

// Text from outside (a grader's report) as the sheets, the page and the
// screen show it: every control character (0x00 to 0x1F, 0x7F, and the C1
// controls U+0080 to U+009F, or a lone byte 0x80 to 0x9F that is no part of
// a UTF-8 character) as \xHH, each of its bytes in hexadecimal capitals;
// every other byte as it is, a UTF-8 character whole.
std::string ShownText(const std::string& text);

}  // namespace ruv::contest
