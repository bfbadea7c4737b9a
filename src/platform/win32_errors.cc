// The Win32 error table. The numbers are those of the Win32 documentation;
// Windows kept MS-DOS's error numbers, so most of them are MS-DOS's too.
#include "platform/win32_errors.h"

#include "platform/platform.h"

namespace ruv {
namespace {

// MS-DOS's extended error numbers run from 1 to 88; Windows gives them the
// same meaning. Among them are the device failures that MS-DOS puts to its
// critical-error handler, critical error n showing as 19 + n (19 to 31:
// write-protected, drive not ready, CRC error, ..., general failure). With
// the system's dialogs off, Windows asks no one and the failing call returns
// that number; the program gets what its critical-error handler gave on
// MS-DOS, 150 + n, so that a drive not ready still ends a run with 152.
constexpr uint32_t LastDosError = 88;
constexpr uint32_t FirstCriticalError = 19;  // ERROR_WRITE_PROTECT
constexpr uint32_t LastCriticalError = 31;   // ERROR_GEN_FAILURE

constexpr uint32_t WinOutOfMemory = 14;          // ERROR_OUTOFMEMORY
constexpr uint32_t WinHandleDiskFull = 39;       // ERROR_HANDLE_DISK_FULL
constexpr uint32_t WinBrokenPipe = 109;          // ERROR_BROKEN_PIPE
constexpr uint32_t WinDiskFull = 112;            // ERROR_DISK_FULL
constexpr uint32_t WinInvalidName = 123;         // ERROR_INVALID_NAME
constexpr uint32_t WinNegativeSeek = 131;        // ERROR_NEGATIVE_SEEK
constexpr uint32_t WinBadPathname = 161;         // ERROR_BAD_PATHNAME
constexpr uint32_t WinFilenameTooLong = 206;     // ERROR_FILENAME_EXCED_RANGE
constexpr uint32_t WinFileTooLarge = 223;        // ERROR_FILE_TOO_LARGE
constexpr uint32_t WinNoData = 232;              // ERROR_NO_DATA (pipe closing)
constexpr uint32_t WinDirectoryName = 267;       // ERROR_DIRECTORY
constexpr uint32_t WinDeletePending = 303;       // ERROR_DELETE_PENDING
constexpr uint32_t WinNoSuchDevice = 433;        // ERROR_NO_SUCH_DEVICE
constexpr uint32_t WinElevationRequired = 740;   // ERROR_ELEVATION_REQUIRED
constexpr uint32_t WinDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED
constexpr uint32_t WinPrivilegeNotHeld = 1314;   // ERROR_PRIVILEGE_NOT_HELD
constexpr uint32_t WinNoSystemResources = 1450;  // ERROR_NO_SYSTEM_RESOURCES
constexpr uint32_t WinCannotAccessFile = 1920;   // ERROR_CANT_ACCESS_FILE
constexpr uint32_t WinCannotResolveName = 1921;  // ERROR_CANT_RESOLVE_FILENAME

struct ErrorMapping {
  uint32_t win32Error;
  uint16_t dosError;
};

// The Windows codes that a file step can meet, renamed; MS-DOS numbers that
// Windows uses otherwise are renamed too. A name that Windows refuses
// (such as "*.OUT") is a file that does not exist, as on Linux.
constexpr ErrorMapping ErrorTable[] = {
    {WinOutOfMemory, DosNotEnoughMemory},
    {WinBrokenPipe, DosWriteFault},
    {WinNoData, DosWriteFault},
    {WinInvalidName, DosFileNotFound},
    {WinNegativeSeek, DosInvalidAccess},
    {WinBadPathname, DosPathNotFound},
    {WinFilenameTooLong, DosPathNotFound},
    {WinDirectoryName, DosPathNotFound},
    {WinCannotResolveName, DosPathNotFound},
    // A socket or a device with nothing behind it: no file to open.
    {WinNoSuchDevice, DosFileNotFound},
    {WinDeletePending, DosAccessDenied},
    {WinElevationRequired, DosAccessDenied},
    {WinPrivilegeNotHeld, DosAccessDenied},
    {WinCannotAccessFile, DosAccessDenied},
    {WinNoSystemResources, DosNotEnoughMemory},
};

}  // namespace

uint16_t DosErrorOfWin32(uint32_t win32Error) {
  for (const ErrorMapping& m : ErrorTable) {
    if (m.win32Error == win32Error) return m.dosError;
  }
  if (win32Error >= FirstCriticalError && win32Error <= LastCriticalError) {
    return static_cast<uint16_t>(DosCriticalErrorBase + (win32Error - FirstCriticalError));
  }
  if (win32Error >= 1 && win32Error <= LastDosError) return static_cast<uint16_t>(win32Error);
  return DosGeneralFailure;
}

bool IsRoomExhaustedWin32(uint32_t win32Error) {
  return win32Error == WinDiskFull || win32Error == WinHandleDiskFull ||
         win32Error == WinDiskQuotaExceeded || win32Error == WinFileTooLarge;
}

}  // namespace ruv
