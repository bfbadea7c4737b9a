// How the Windows host turns Win32 error codes into MS-DOS error numbers.
//
// Kept free of the system's headers, so that the table is tested on every
// build, not only on Windows.
#pragma once

#include <cstdint>

namespace ruv {

// The MS-DOS error number for a Win32 error code (GetLastError's value).
// MS-DOS's own numbers (1 to 88) pass through; the Windows codes that a
// file step can meet are renamed in one table; every other code gives 31
// (general failure), so that no Windows code ends the run with a status of
// the program's own (101 to 106, 200, 202, 255) or a code of 150 and up.
uint16_t DosErrorOfWin32(uint32_t win32Error);

// Whether a refused write means that the disk, the quota or the file's size
// limit has no more room: a short write, not a failure.
bool IsRoomExhaustedWin32(uint32_t win32Error);

}  // namespace ruv
