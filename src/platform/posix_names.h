// How the POSIX host finds a name of the current directory regardless of
// ASCII case, as MS-DOS finds it (the comparison itself: name_rule.h).
#pragma once

#include <cstdint>

namespace ruv {

// Finds the entry of the current directory whose name equals name ignoring
// ASCII case, the first in byte order when several do. Gives 0 when one is
// found, 2 when none is, and the code of the host's own failure to list the
// directory (no descriptor free, no memory, a failing disk). A directory
// that this user may not list holds, for this search, no other name: 2.
// When none is found and keep is given, the directory's descriptor is
// handed over in it instead of being closed (-1 when there is none).
uint16_t FindCaseVariant(const char* name, char (&found)[256], int* keep = nullptr);

}  // namespace ruv
