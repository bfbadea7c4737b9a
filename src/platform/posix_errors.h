// How the POSIX host turns errno values into MS-DOS error numbers.
#pragma once

#include <cstdint>

namespace ruv {

// The MS-DOS error number for a host errno value; every value not in the
// table gives 31 (general failure).
uint16_t DosErrorOf(int hostError);

// Whether a refused write means that the disk, the quota or the file-size
// limit has no more room: a short write, not a failure.
bool IsRoomExhausted(int hostError);

}  // namespace ruv
