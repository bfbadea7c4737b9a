// How the POSIX host finds a name of the current directory regardless of
// ASCII case, as MS-DOS finds it (the comparison itself: name_rule.h).
#pragma once

#include <cstdint>

namespace ruv {

// Finds the entry of the current directory whose name equals name ignoring
// ASCII case, the first in byte order when several do. Gives 0 when one is
// found, 2 when none is, and the code of a failure to list the directory.
uint16_t FindCaseVariant(const char* name, char (&found)[256]);

}  // namespace ruv
