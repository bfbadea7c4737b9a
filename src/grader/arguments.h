// The grader's command-line arguments, split from the command tail.
#pragma once

#include <cstdint>

#include "textio/short_string.h"

namespace ruv {

// The n-th word (n from 1) of the command tail, or the empty text when it
// has fewer words. Characters 0 to 32 separate words; nothing else is
// special: a double quote is an ordinary character.
ShortString GetArgument(uint8_t n);

}  // namespace ruv
