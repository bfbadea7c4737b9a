// The POSIX host: descriptors behind MS-DOS handles, errno values mapped to
// MS-DOS error numbers in one table, names found regardless of ASCII case,
// and the break key (SIGINT) noticed at every call on the system.
#include "platform/posix_platform.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <initializer_list>

extern char** environ;

namespace ruv {
namespace {

// Descriptors 0 to 2 are handles 0 to 2; a descriptor the program opens,
// always 3 or more, is handle descriptor + 2, so that it never takes the
// place of the standard handles 3 and 4 that are never closed.
constexpr int HandleShift = 2;

int DescriptorOf(uint16_t handle) {
  return handle < FirstOwnHandle ? handle : handle - HandleShift;
}

struct ErrorMapping {
  int hostError;
  uint16_t dosError;
};

constexpr ErrorMapping ErrorTable[] = {
    {ENOENT, DosFileNotFound},    {ENOTDIR, DosPathNotFound},    {ENAMETOOLONG, DosPathNotFound},
    {ELOOP, DosPathNotFound},     {EMFILE, DosTooManyOpenFiles}, {ENFILE, DosTooManyOpenFiles},
    {EACCES, DosAccessDenied},    {EPERM, DosAccessDenied},      {EISDIR, DosAccessDenied},
    {EROFS, DosAccessDenied},     {ETXTBSY, DosAccessDenied},    {EBADF, DosInvalidHandle},
    {ENOMEM, DosNotEnoughMemory}, {EINVAL, DosInvalidAccess},    {ESPIPE, DosSeekError},
    {EOVERFLOW, DosSeekError},    {EPIPE, DosWriteFault},        {EIO, DosGeneralFailure},
};

// A write that the disk's size or the file-size limit stops is a short
// write, not a failure.
bool IsRoomExhausted(int hostError) {
  return hostError == ENOSPC || hostError == EDQUOT || hostError == EFBIG;
}

// The break key. While a call on the system is under way, the handler
// jumps out of it, so no break can arrive between the check of the flag
// and a call that then blocks.
sigjmp_buf breakJump;
volatile sig_atomic_t breakPending = 0;
volatile sig_atomic_t inCall = 0;
BreakRoutine breakRoutine = nullptr;
DivideFaultRoutine divideFaultRoutine = nullptr;
struct sigaction replacedBreak;
struct sigaction replacedDivideFault;
bool handlersInstalled = false;

void OnBreakSignal(int) {
  breakPending = 1;
  if (inCall != 0) {
    inCall = 0;
    siglongjmp(breakJump, 1);
  }
}

void OnDivideFaultSignal(int) {
  if (divideFaultRoutine != nullptr) divideFaultRoutine();
  _exit(200);
}

[[noreturn]] void NoticeBreak() {
  inCall = 0;
  breakPending = 0;
  breakRoutine();
  _exit(255);
}

// Runs one call on the system; a break noticed before or during it goes
// to the break routine instead.
template <typename Call>
long Gated(Call call) {
  if (sigsetjmp(breakJump, 0) != 0) NoticeBreak();
  inCall = 1;
  if (breakPending != 0) NoticeBreak();
  long result = call();
  inCall = 0;
  if (breakPending != 0) NoticeBreak();
  return result;
}

bool SameIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a);
    unsigned char y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
    if (x == 0) return true;
  }
}

struct DirectoryEntryHeader {
  uint64_t inode;
  int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// Finds the entry of the current directory whose name equals name ignoring
// ASCII case, the first in byte order when several do. Gives 0 when one is
// found, 2 when none is, and the code of a failure to list the directory.
uint16_t FindCaseVariant(const char* name, char (&found)[256]) {
  if (std::strchr(name, '/') != nullptr) return DosFileNotFound;
  int dir = static_cast<int>(
      Gated([] { return static_cast<long>(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }));
  if (dir < 0) return DosErrorOf(errno);
  uint16_t code = DosFileNotFound;
  alignas(8) char entries[8192];
  for (;;) {
    long size = Gated([&] { return ::syscall(SYS_getdents64, dir, entries, sizeof entries); });
    if (size < 0) code = DosErrorOf(errno);
    if (size <= 0) break;
    for (long at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const DirectoryEntryHeader*>(entries + at);
      const char* entryName = entries + at + offsetof(DirectoryEntryHeader, name);
      at += entry->length;
      if (std::strlen(entryName) >= sizeof found) continue;
      if (!SameIgnoringCase(entryName, name)) continue;
      if (code == 0 && std::strcmp(entryName, found) >= 0) continue;
      std::strcpy(found, entryName);
      code = 0;
    }
  }
  ::close(dir);
  return code;
}

uint16_t HandleFor(int descriptor, uint16_t& handle) {
  // Below 3 only when a standard descriptor was closed and could not be
  // reopened: such a file would be read or written as a standard handle.
  if (descriptor < 3 || descriptor > 0xFFFF - HandleShift) {
    ::close(descriptor);
    return DosTooManyOpenFiles;
  }
  handle = static_cast<uint16_t>(descriptor + HandleShift);
  return 0;
}

int OpenDescriptor(const char* name, int flags) {
  return static_cast<int>(
      Gated([&] { return static_cast<long>(::open(name, flags | O_CLOEXEC | O_NOCTTY, 0666)); }));
}

// Opens name as spelled, or else its case variant in the current directory.
int OpenNamed(const char* name, int flags) {
  int fd = OpenDescriptor(name, flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  char variant[256];
  if (FindCaseVariant(name, variant) != 0) {
    errno = ENOENT;
    return -1;
  }
  return OpenDescriptor(variant, flags);
}

// Records whether a descriptor the program opened is a regular file read
// through Open; descriptors from 64 on are never marked.
void MarkRegular(uint64_t& marks, int descriptor, bool regular) {
  if (descriptor < 0 || descriptor >= 64) return;
  const uint64_t bit = uint64_t{1} << descriptor;
  marks = regular ? marks | bit : marks & ~bit;
}

}  // namespace

uint16_t DosErrorOf(int hostError) {
  for (const ErrorMapping& m : ErrorTable) {
    if (m.hostError == hostError) return m.dosError;
  }
  return DosGeneralFailure;
}

PosixPlatform::PosixPlatform(int argc, char** argv) {
  stackTop_ = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  for (int i = 1; i < argc; ++i) {
    if (i > 1 && tailLength_ < TailCapacity) tail_[tailLength_++] = ' ';
    for (const char* c = argv[i]; *c != '\0' && tailLength_ < TailCapacity; ++c) {
      tail_[tailLength_++] = *c;
    }
  }
  // The argument and environment texts lie at the top of the stack.
  for (char** text : {argv, environ}) {
    for (; text != nullptr && *text != nullptr; ++text) {
      const auto end = reinterpret_cast<uintptr_t>(*text + std::strlen(*text));
      if (end > stackTop_) stackTop_ = end;
    }
  }
  // A closed standard descriptor would be taken by the first file opened,
  // and text meant for the console would land in it.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      int null = ::open("/dev/null", O_RDWR);
      if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
      }
    }
  }
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

CommandTail PosixPlatform::GetCommandTail() { return {tail_, tailLength_}; }

void PosixPlatform::Exit(uint8_t status) { ::_exit(status); }

void PosixPlatform::WriteStandardChar(char c) {
  Gated([&] { return static_cast<long>(::write(1, &c, 1)); });
}

void PosixPlatform::InstallHandlers(BreakRoutine onBreak, DivideFaultRoutine onDivideFault) {
  breakRoutine = onBreak;
  divideFaultRoutine = onDivideFault;
  breakPending = 0;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocked call must not go on after a break. SA_NODEFER:
  // the handler leaves by a jump, and a later break must still come in.
  action.sa_flags = SA_NODEFER;
  action.sa_handler = OnBreakSignal;
  ::sigaction(SIGINT, &action, &replacedBreak);
  // A grader started with the break ignored (a background job, nohup)
  // keeps ignoring it.
  if (replacedBreak.sa_handler == SIG_IGN) ::sigaction(SIGINT, &replacedBreak, nullptr);
  action.sa_flags = SA_NODEFER;
  action.sa_handler = OnDivideFaultSignal;
  ::sigaction(SIGFPE, &action, &replacedDivideFault);
  handlersInstalled = true;
}

void PosixPlatform::RestoreHandlers() {
  if (!handlersInstalled) return;
  handlersInstalled = false;
  ::sigaction(SIGINT, &replacedBreak, nullptr);
  ::sigaction(SIGFPE, &replacedDivideFault, nullptr);
  breakRoutine = nullptr;
  breakPending = 0;
}

uint32_t PosixPlatform::FreeStackBytes() {
  struct rlimit limit = {};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return UINT32_MAX;
  }
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const uintptr_t used = stackTop_ > here ? stackTop_ - here : 0;
  if (used >= limit.rlim_cur) return 0;
  const uint64_t free = limit.rlim_cur - used;
  return free > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(free);
}

uint16_t PosixPlatform::Open(const char* name, OpenAccess access, uint16_t& handle) {
  const bool readOnly = access == OpenAccess::ReadOnly;
  int fd = OpenNamed(name, readOnly ? O_RDONLY : O_RDWR);
  if (fd < 0) return DosErrorOf(errno);
  bool regular = false;
  if (readOnly) {
    // A directory opens for reading on POSIX but never on MS-DOS.
    struct stat status = {};
    const bool known = ::fstat(fd, &status) == 0;
    if (known && S_ISDIR(status.st_mode)) {
      ::close(fd);
      return DosAccessDenied;
    }
    regular = known && S_ISREG(status.st_mode);
  }
  const uint16_t code = HandleFor(fd, handle);
  if (code == 0) MarkRegular(regularFiles_, fd, regular);
  return code;
}

uint16_t PosixPlatform::Exists(const char* name, bool& exists) {
  struct stat status = {};
  long found = Gated([&] { return static_cast<long>(::lstat(name, &status)); });
  exists = true;
  if (found < 0 && errno == ENOENT) {
    char variant[256];
    const uint16_t code = FindCaseVariant(name, variant);
    if (code != DosFileNotFound) return code;
    exists = false;
    return 0;
  }
  return found < 0 ? DosErrorOf(errno) : 0;
}

uint16_t PosixPlatform::Create(const char* name, uint16_t& handle) {
  int fd = OpenNamed(name, O_RDWR | O_TRUNC);
  if (fd < 0 && errno == ENOENT) fd = OpenDescriptor(name, O_RDWR | O_CREAT | O_TRUNC);
  if (fd < 0) return DosErrorOf(errno);
  const uint16_t code = HandleFor(fd, handle);
  if (code == 0) MarkRegular(regularFiles_, fd, false);
  return code;
}

uint16_t PosixPlatform::Read(uint16_t handle, uint8_t* bytes, uint16_t count, uint16_t& got) {
  got = 0;
  const int fd = DescriptorOf(handle);
  long n = Gated([&] { return static_cast<long>(::read(fd, bytes, count)); });
  if (n < 0) return DosErrorOf(errno);
  got = static_cast<uint16_t>(n);
  return 0;
}

uint16_t PosixPlatform::Write(uint16_t handle, const uint8_t* bytes, uint16_t count,
                              uint16_t& written) {
  written = 0;
  const int fd = DescriptorOf(handle);
  while (written < count) {
    long n =
        Gated([&] { return static_cast<long>(::write(fd, bytes + written, count - written)); });
    if (n < 0) return IsRoomExhausted(errno) ? 0 : DosErrorOf(errno);
    if (n == 0) break;
    written = static_cast<uint16_t>(written + n);
  }
  if (count == 0) Gated([] { return 0L; });
  return 0;
}

uint16_t PosixPlatform::Seek(uint16_t handle, int32_t offset, SeekOrigin origin,
                             uint32_t& position) {
  const int fd = DescriptorOf(handle);
  off_t distance = offset;
  int whence = SEEK_CUR;
  switch (origin) {
    case SeekOrigin::Start:
      distance = static_cast<off_t>(static_cast<uint32_t>(offset));
      whence = SEEK_SET;
      break;
    case SeekOrigin::Current: break;
    case SeekOrigin::End: whence = SEEK_END; break;
  }
  long at = Gated([&] { return static_cast<long>(::lseek(fd, distance, whence)); });
  if (at < 0) return DosErrorOf(errno);
  // A position is 32 bits wide; a larger one cannot be named.
  if (at > static_cast<long>(UINT32_MAX)) return DosSeekError;
  position = static_cast<uint32_t>(at);
  return 0;
}

uint16_t PosixPlatform::Truncate(uint16_t handle) {
  const int fd = DescriptorOf(handle);
  long at = Gated([&] { return static_cast<long>(::lseek(fd, 0, SEEK_CUR)); });
  if (at < 0) return DosErrorOf(errno);
  long done = Gated([&] { return static_cast<long>(::ftruncate(fd, at)); });
  return done < 0 ? DosErrorOf(errno) : 0;
}

uint16_t PosixPlatform::IsCharacterDevice(uint16_t handle, bool& isDevice) {
  const int fd = DescriptorOf(handle);
  long terminal = Gated([&] { return static_cast<long>(::isatty(fd)); });
  isDevice = terminal == 1;
  if (isDevice || errno != EBADF) return 0;
  return DosInvalidHandle;
}

bool PosixPlatform::IsRegularFile(uint16_t handle) {
  const int fd = DescriptorOf(handle);
  return handle >= FirstOwnHandle && fd < 64 && (regularFiles_ >> fd & 1) != 0;
}

uint16_t PosixPlatform::Close(uint16_t handle) {
  const int fd = DescriptorOf(handle);
  if (handle >= FirstOwnHandle) MarkRegular(regularFiles_, fd, false);
  long done = Gated([&] { return static_cast<long>(::close(fd)); });
  // On Linux the descriptor is gone even when close reports EINTR.
  if (done < 0 && errno != EINTR) return DosErrorOf(errno);
  return 0;
}

}  // namespace ruv
