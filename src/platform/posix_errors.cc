// The POSIX host's error table.
#include "platform/posix_errors.h"

#include <cerrno>

#include "platform/platform.h"

namespace ruv {
namespace {

struct ErrorMapping {
  int hostError;
  uint16_t dosError;
};

constexpr ErrorMapping ErrorTable[] = {
    {ENOENT, DosFileNotFound},
    {ENOTDIR, DosPathNotFound},
    {ENAMETOOLONG, DosPathNotFound},
    {ELOOP, DosPathNotFound},
    {EMFILE, DosTooManyOpenFiles},
    {ENFILE, DosTooManyOpenFiles},
    {EACCES, DosAccessDenied},
    {EPERM, DosAccessDenied},
    {EISDIR, DosAccessDenied},
    {EROFS, DosAccessDenied},
    {ETXTBSY, DosAccessDenied},
    {EBADF, DosInvalidHandle},
    {ENOMEM, DosNotEnoughMemory},
    {EINVAL, DosInvalidAccess},
    {ESPIPE, DosSeekError},
    {EOVERFLOW, DosSeekError},
    {EPIPE, DosWriteFault},
    {EIO, DosGeneralFailure},
    // A socket or a device with nothing behind it: no file to open.
    {ENXIO, DosFileNotFound},
    // The system's table of locks is full, as MS-DOS's sharing buffer was.
    {ENOLCK, DosSharingBufferExceeded},
};

}  // namespace

uint16_t DosErrorOf(int hostError) {
  for (const ErrorMapping& m : ErrorTable) {
    if (m.hostError == hostError) return m.dosError;
  }
  return DosGeneralFailure;
}

bool IsRoomExhausted(int hostError) {
  return hostError == ENOSPC || hostError == EDQUOT || hostError == EFBIG;
}

}  // namespace ruv
