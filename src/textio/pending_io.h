// The one pending I/O error code of the process and its read-and-clear.
#pragma once

#include <cstdint>

namespace ruv {

inline constexpr uint16_t IoShortWrite = 101;
inline constexpr uint16_t IoNotBound = 102;
inline constexpr uint16_t IoNotOpen = 103;
inline constexpr uint16_t IoNotOpenForReading = 104;
inline constexpr uint16_t IoNotOpenForWriting = 105;
inline constexpr uint16_t IoBadNumber = 106;

// 0 when no error is pending. A failing step overwrites it; only
// TakeIoResult clears it.
extern uint16_t PendingIoError;

// Stores a nonzero result of a file step as the pending code; 0 changes
// nothing.
inline void RecordIoResult(uint16_t code) {
  if (code != 0) PendingIoError = code;
}

// Returns the pending code and clears it.
uint16_t TakeIoResult();

}  // namespace ruv
