// The POSIX host: descriptors behind MS-DOS handles, errno values mapped to
// MS-DOS error numbers (posix_errors.h), names found regardless of ASCII
// case (posix_names.h), and the break key (SIGINT) noticed at every call on
// the system (posix_gate.h).
#include "platform/posix_platform.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/statfs.h>
#endif
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "platform/posix_errors.h"
#include "platform/posix_gate.h"
#include "platform/posix_names.h"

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

// The break key, noticed at the gate of every call on the system.
using posix_gate::breakJump;
using posix_gate::breakPending;
using posix_gate::Gated;
using posix_gate::inCall;
BreakRoutine breakRoutine = nullptr;
DivideFaultRoutine divideFaultRoutine = nullptr;
struct sigaction replacedBreak;
bool handlersInstalled = false;

// The kernel's signal mask, a bit for each of signals 1 to 64, set and read
// by the system call itself: the C library's own calls keep the two signals
// it reserves for its threads (32 and 33) out of every mask they set, and
// those two end a process that has no handler for them, as this one has not.
using SignalBits = uint64_t;
constexpr int LastSignal = 64;
constexpr SignalBits BitOf(int signal) { return SignalBits{1} << (signal - 1); }

// Changes the mask as sigprocmask does, and gives the one before.
SignalBits ChangeMask(int how, SignalBits bits) {
  SignalBits before = 0;
  ::syscall(SYS_rt_sigprocmask, how, &bits, &before, sizeof bits);
  return before;
}

// The signals that end a run, held from the score line's write to the end:
// every signal whose default action ends the process, the real-time ones
// among them, but SIGKILL, which no program can hold, and SIGPIPE and
// SIGXFSZ, which the program ignores from its start.
constexpr SignalBits EndSignalBits() {
  SignalBits bits = 0;
  for (int s = 1; s <= LastSignal; ++s) bits |= BitOf(s);
  for (const int s : {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGTSTP, SIGTTIN,
                      SIGTTOU, SIGPIPE, SIGXFSZ}) {
    bits &= ~BitOf(s);
  }
  return bits;
}
constexpr SignalBits EndSignals = EndSignalBits();
// Those that the processor's faults raise: held like the others when
// another program sends them, but never let in as breaks, as a fault's
// handler that returned would fault again. (A real fault is not held by
// any mask: the system ends the process with it, as before.)
constexpr SignalBits FaultSignals =
    BitOf(SIGILL) | BitOf(SIGTRAP) | BitOf(SIGBUS) | BitOf(SIGFPE) | BitOf(SIGSEGV) | BitOf(SIGSYS);
// Those let in as breaks once the line is on the disk, so that any of them
// still ends a run whose verdict cannot be written out: the classic ones
// below 32 that no fault raises. The real-time ones (32 to 64) stay held
// to the end of such a run, and are dropped with it.
constexpr SignalBits BreakSignals = EndSignals & ~FaultSignals & (BitOf(32) - 1);

// The mask the program was started with, put back when the held signals
// are let in; and the one put back after a jump out of the break handler,
// which runs with the signal it handles blocked: the program's, with the
// signals that stay held once the line is on the disk.
SignalBits programMask = 0;
SignalBits breakMask = 0;
// From HoldEndSignals to ReleaseEndSignals.
bool endSignalsHeld = false;

// The actions that the break routine replaced for the end signals let in
// as breaks (SIGINT's is replacedBreak), and which signals those are.
struct sigaction replacedEnd[LastSignal + 1];
SignalBits endSignalsAsBreaks = 0;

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

// The names found or formed: too large for the stack, which may be as
// small as a few kilobytes. One run uses it for one call at a time.
char nameFound[256];

int OpenDescriptor(const char* name, int flags) {
  return static_cast<int>(
      Gated([&] { return static_cast<long>(::open(name, flags | O_CLOEXEC | O_NOCTTY, 0666)); }));
}

// Runs a call that an unrelated signal may interrupt until it is done.
template <typename Call>
long Retried(Call call) {
  long result = 0;
  do {
    result = Gated(call);
  } while (result < 0 && errno == EINTR);
  return result;
}

// A sync that a file cannot take by its nature (a device, a pipe) is no
// failure: there is nothing to put on a disk. A regular file always can:
// EROFS there means that the file system went read-only under the write,
// after an error of its device, and what was written is lost.
uint16_t Synced(long result, bool regular) {
  if (result == 0 || (!regular && (errno == EINVAL || errno == EROFS))) return 0;
  // A file system that places the bytes only as they go to the device
  // (NFS, a thin volume) finds a full disk or quota here.
  return IsRoomExhausted(errno) ? NoRoomAtSync : DosErrorOf(errno);
}

// A directory whose file system cannot sync it by its nature (EINVAL); any
// other failure, after an entry was just made in it, is one, and a full
// disk or quota there is a full disk, as at the file's own sync.
uint16_t SyncedDirectory(long result) {
  if (result == 0 || errno == EINVAL) return 0;
  return IsRoomExhausted(errno) ? NoRoomAtSync : DosErrorOf(errno);
}

FileIdentity IdentityOf(const struct stat& status) {
  return {S_ISREG(status.st_mode), static_cast<uint64_t>(status.st_dev),
          static_cast<uint64_t>(status.st_ino)};
}

// The directory part of a name: "." for a name without one.
bool DirectoryOf(const char* name, char (&directory)[256]) {
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) {
    std::strcpy(directory, ".");
    return true;
  }
  const size_t length = slash == name ? 1 : static_cast<size_t>(slash - name);
  if (length >= sizeof directory) return false;
  std::memcpy(directory, name, length);
  directory[length] = '\0';
  return true;
}

// The file systems that the kernel makes of its own state (proc, sys,
// trace, debug and their kin): their files call themselves regular, but a
// read of one may block, consume the kernel's log or change the process.
// Asked of the descriptor (fstatfs), or by path, of the descriptor's entry
// in /proc/self/fd (statfs, which follows it to the open file itself), for
// a filter of system calls that lets only the path form through; with no
// /proc there, the file counts as on none of them.
bool IsKernelFileSystem(int fd, bool byPath) {
#ifdef __linux__
  // Two that the system's header does not name.
  constexpr unsigned long ConfigFsMagic = 0x62656570;
  constexpr unsigned long FuseControlMagic = 0x65735543;
  struct statfs system = {};
  if (byPath) {
    char path[32] = "/proc/self/fd/";
    size_t at = std::strlen(path);
    char digits[12];
    size_t count = 0;
    for (unsigned rest = static_cast<unsigned>(fd); count == 0 || rest != 0; rest /= 10) {
      digits[count++] = static_cast<char>('0' + rest % 10);
    }
    while (count != 0) path[at++] = digits[--count];
    path[at] = '\0';
    if (::statfs(path, &system) != 0) return false;
  } else if (::fstatfs(fd, &system) != 0) {
    return false;
  }
  switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case TRACEFS_MAGIC:
    case DEBUGFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case ConfigFsMagic:
    case FuseControlMagic:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case ANON_INODE_FS_MAGIC:
    case DEVPTS_SUPER_MAGIC: return true;
    default: return false;
  }
#else
  (void)fd;
  (void)byPath;
  return false;
#endif
}

}  // namespace

namespace posix_gate {

sigjmp_buf breakJump;
volatile sig_atomic_t breakPending = 0;
volatile sig_atomic_t inCall = 0;

void NoticeBreak() {
  inCall = 0;
  breakPending = 0;
  // The jump out of the handler skipped the return that would unblock
  // its signal; a break during the end sequence must still come in.
  ChangeMask(SIG_SETMASK, breakMask);
  breakRoutine();
  _exit(255);
}

}  // namespace posix_gate

PosixPlatform::OwnFile* PosixPlatform::OwnFileOf(uint16_t handle) {
  if (handle < FirstOwnHandle) return nullptr;
  const int descriptor = DescriptorOf(handle);
  for (OwnFile& f : ownFiles_) {
    if (f.descriptor == descriptor) return &f;
  }
  return nullptr;
}

uint16_t PosixPlatform::Adopt(int descriptor, uint16_t& handle, OwnFile*& entry) {
  entry = nullptr;
  // Below 3 only when a standard descriptor was closed and could not be
  // reopened: such a file would be read or written as a standard handle.
  if (descriptor >= 3 && descriptor <= 0xFFFF - HandleShift) {
    for (OwnFile& f : ownFiles_) {
      if (f.descriptor < 0) {
        entry = &f;
        break;
      }
    }
  }
  if (entry == nullptr) {
    ::close(descriptor);
    return DosTooManyOpenFiles;
  }
  *entry = OwnFile{};
  entry->descriptor = descriptor;
  handle = static_cast<uint16_t>(descriptor + HandleShift);
  return 0;
}

// Its deepest chain of calls on the system, and the frame the system pushes
// to deliver the break signal. A build without optimisation keeps every
// local of every frame on the stack, and needs several times more.
uint64_t PosixPlatform::OwnStackNeed() {
#ifdef __OPTIMIZE__
  constexpr uint64_t DeepestCalls = 1536;
#else
  constexpr uint64_t DeepestCalls = 6144;
#endif
  const unsigned long signalFrame = ::getauxval(AT_MINSIGSTKSZ);
  return DeepestCalls + (signalFrame != 0 ? signalFrame : 4096);
}

PosixPlatform::PosixPlatform(int argc, char** argv) {
  stackTop_ = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  for (int i = 1; i < argc; ++i) {
    if (i > 1 && tailLength_ < TailCapacity) tail_[tailLength_++] = ' ';
    for (const char* c = argv[i]; *c != '\0' && tailLength_ < TailCapacity; ++c) {
      tail_[tailLength_++] = *c;
    }
  }
  // The argument and environment texts and the program's file name lie at
  // the top of the stack, in its last page.
  for (char** text : {argv, environ}) {
    for (; text != nullptr && *text != nullptr; ++text) {
      const auto end = reinterpret_cast<uintptr_t>(*text + std::strlen(*text));
      if (end > stackTop_) stackTop_ = end;
    }
  }
  if (const auto* file = reinterpret_cast<const char*>(::getauxval(AT_EXECFN))) {
    const auto end = reinterpret_cast<uintptr_t>(file + std::strlen(file));
    if (end > stackTop_) stackTop_ = end;
  }
  const uintptr_t pageSize = ::getauxval(AT_PAGESZ) != 0 ? ::getauxval(AT_PAGESZ) : 4096;
  stackTop_ = (stackTop_ | (pageSize - 1)) + 1;
  // The stack grows a page at a time, while all its pages fit the limit.
  struct rlimit limit = {};
  if (::getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const uint64_t pages = limit.rlim_cur & ~uint64_t{pageSize - 1};
    const uint64_t own = OwnStackNeed();
    stackRoom_ = pages > own ? pages - own : 1;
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
}

CommandTail PosixPlatform::GetCommandTail() { return {tail_, tailLength_}; }

void PosixPlatform::Exit(uint8_t status) { ::_exit(status); }

void PosixPlatform::WriteStandardText(const char* text, uint16_t count) {
  for (uint16_t done = 0; done < count;) {
    long n = Gated([&] { return static_cast<long>(::write(1, text + done, count - done)); });
    if (n <= 0) return;
    done = static_cast<uint16_t>(done + n);
  }
}

void PosixPlatform::InstallHandlers(BreakRoutine onBreak, DivideFaultRoutine onDivideFault) {
  breakRoutine = onBreak;
  divideFaultRoutine = onDivideFault;
  breakPending = 0;
  IgnoreWriteSignals();
  programMask = ChangeMask(SIG_BLOCK, 0);
  breakMask = programMask;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocked call must not go on after a break. SIGINT is
  // blocked while the handler runs, so a flood of breaks never nests it;
  // the jump out of it puts the program's mask back.
  action.sa_flags = 0;
  action.sa_handler = OnBreakSignal;
  ::sigaction(SIGINT, &action, &replacedBreak);
  // A grader started with the break ignored (a background job, nohup)
  // keeps ignoring it.
  if (replacedBreak.sa_handler == SIG_IGN) ::sigaction(SIGINT, &replacedBreak, nullptr);
  action.sa_flags = SA_NODEFER;
  action.sa_handler = OnDivideFaultSignal;
  ::sigaction(SIGFPE, &action, nullptr);
  handlersInstalled = true;
}

void PosixPlatform::IgnoreWriteSignals() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void PosixPlatform::HoldEndSignals() {
  ChangeMask(SIG_BLOCK, EndSignals);
  endSignalsHeld = true;
}

void PosixPlatform::ReleaseEndSignals(bool asBreaks) {
  SignalBits stillHeld = 0;
  if (asBreaks) {
    if (handlersInstalled && endSignalsAsBreaks == 0) {
      struct sigaction action = {};
      sigemptyset(&action.sa_mask);
      for (int s = 1; s <= LastSignal; ++s) {
        if ((EndSignals & BitOf(s)) != 0) sigaddset(&action.sa_mask, s);
      }
      action.sa_handler = OnBreakSignal;
      for (int s = 1; s <= LastSignal; ++s) {
        if ((BreakSignals & BitOf(s)) == 0 || s == SIGINT) continue;
        if (::sigaction(s, &action, &replacedEnd[s]) != 0) continue;
        endSignalsAsBreaks |= BitOf(s);
        // A signal the grader was started with ignored stays ignored.
        if (replacedEnd[s].sa_handler == SIG_IGN) ::sigaction(s, &replacedEnd[s], nullptr);
      }
    }
    stillHeld = EndSignals & ~endSignalsAsBreaks;
    if (handlersInstalled) stillHeld &= ~BitOf(SIGINT);
  }
  breakMask = programMask | stillHeld;
  endSignalsHeld = false;
  // The mask given at the start comes back: a signal that the program was
  // started with blocked stays blocked.
  ChangeMask(SIG_SETMASK, breakMask);
  // One that came while they were held is noticed here, before any later
  // call takes a step of its own.
  Gated([] { return 0L; });
}

void PosixPlatform::RestoreHandlers() {
  if (!handlersInstalled) return;
  handlersInstalled = false;
  ::sigaction(SIGINT, &replacedBreak, nullptr);
  // Signals held to the end never come in again: their actions matter no
  // more, and are left.
  for (int s = 1; s <= LastSignal && !endSignalsHeld; ++s) {
    if ((endSignalsAsBreaks & BitOf(s)) != 0) ::sigaction(s, &replacedEnd[s], nullptr);
  }
  endSignalsAsBreaks = 0;
  // The divide fault's handler stays: the end sequence, which alone comes
  // after, divides nothing, and the process ends with it.
  breakRoutine = nullptr;
  breakPending = 0;
}

uint32_t PosixPlatform::FreeStackBytes() {
  if (stackRoom_ == 0) return UINT32_MAX;
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const uint64_t used = stackTop_ > here ? stackTop_ - here : 0;
  if (used >= stackRoom_) return 0;
  const uint64_t free = stackRoom_ - used;
  return free > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(free);
}

void PosixPlatform::DropKeptDirectory() {
  if (keptDirectory_ >= 0) ::close(keptDirectory_);
  keptDirectory_ = -1;
  missingName_[0] = '\0';
}

// Opens name as spelled, or else its case variant in the current directory.
// A name found in neither way is remembered, with the directory listed,
// for the Exists and CreateNew that follow such an open.
uint16_t PosixPlatform::OpenNamed(const char* name, int flags, int& fd) {
  DropKeptDirectory();
  fd = OpenDescriptor(name, flags);
  if (fd >= 0) return 0;
  if (errno != ENOENT) return DosErrorOf(errno);
  int listed = -1;
  const uint16_t code = FindCaseVariant(name, nameFound, &listed);
  if (code != 0) {
    if (code == DosFileNotFound && std::strlen(name) < sizeof missingName_) {
      std::strcpy(missingName_, name);
      keptDirectory_ = listed;
    } else if (listed >= 0) {
      ::close(listed);
    }
    return code;
  }
  fd = OpenDescriptor(nameFound, flags);
  return fd >= 0 ? 0 : DosErrorOf(errno);
}

uint16_t PosixPlatform::Open(const char* name, OpenAccess access, uint16_t& handle) {
  const bool readOnly = access != OpenAccess::ReadWrite;
  const bool noWait = access == OpenAccess::ReadOnlyNoWait;
  int fd = -1;
  // A file opened for writing is opened as it is named, never through a
  // symbolic link: one is refused with 5, whatever it leads to (a file, a
  // device, nothing), told apart from a path that loops by the name alone,
  // so that nothing behind the link is opened.
  uint16_t code = OpenNamed(
      name, readOnly ? (noWait ? O_RDONLY | O_NONBLOCK : O_RDONLY) : O_RDWR | O_NOFOLLOW, fd);
  if (code == DosPathNotFound && !readOnly && errno == ELOOP) {
    int link = -1;
    code = OpenNamed(name, O_PATH | O_NOFOLLOW, link);
    struct stat status = {};
    if (code == 0) {
      code = ::fstat(link, &status) == 0 && S_ISLNK(status.st_mode) ? DosAccessDenied
                                                                    : DosPathNotFound;
      ::close(link);
    }
    // The directory was not listed for the name: it is there, as a link.
    DropKeptDirectory();
  }
  // A lease (what Samba's oplocks and NFS delegations take) held by another
  // program refuses the open that must not wait for it: the file is in use.
  if (code == DosGeneralFailure && noWait && errno == EWOULDBLOCK) code = DosSharingViolation;
  if (code != 0) return code;
  struct stat status = {};
  code = ::fstat(fd, &status) == 0 ? 0 : DosErrorOf(errno);
  // A directory opens for reading on POSIX but never on MS-DOS. A file that
  // no one may write is read-only for every user, root included, as a file
  // marked read-only is on MS-DOS.
  if (code == 0 && readOnly && S_ISDIR(status.st_mode)) code = DosAccessDenied;
  if (code == 0 && !readOnly && (status.st_mode & 0222) == 0) code = DosAccessDenied;
  if (code != 0) {
    ::close(fd);
    return code;
  }
  // The open that must not wait is the answer's: its reads do not wait
  // either, so that nothing that calls itself a regular file can hold the
  // run, and a file of the kernel's own is no regular file.
  bool regular = S_ISREG(status.st_mode);
  if (regular && noWait && IsKernelFileSystem(fd, fileSystemsByPath_)) regular = false;
  OwnFile* entry = nullptr;
  code = Adopt(fd, handle, entry);
  if (code != 0) return code;
  entry->regular = readOnly && regular;
  entry->writable = !readOnly;
  entry->type = status.st_mode & S_IFMT;
  entry->identity = IdentityOf(status);
  entry->identity.regular = regular;
  return 0;
}

uint16_t PosixPlatform::Exists(const char* name, bool& exists) {
  exists = false;
  // The open just before looked for the name in both ways and found none.
  if (missingName_[0] != '\0' && std::strcmp(name, missingName_) == 0) return 0;
  struct stat status = {};
  // lstat, where Open follows links with open: a dangling link is a name
  // that exists, so that the score file is never created through it.
  long found = Gated([&] { return static_cast<long>(::lstat(name, &status)); });
  exists = true;
  if (found < 0 && errno == ENOENT) {
    const uint16_t code = FindCaseVariant(name, nameFound);
    if (code != DosFileNotFound) return code;
    exists = false;
    return 0;
  }
  return found < 0 ? DosErrorOf(errno) : 0;
}

uint16_t PosixPlatform::CreateNew(const char* name, uint16_t& handle) {
  char(&directoryName)[256] = nameFound;
  if (!DirectoryOf(name, directoryName)) return DosPathNotFound;
  // The directory is opened first, and the file made in it, so that the
  // directory synced is the one that holds the new entry; the one that the
  // open before listed serves. A directory that may be written but not
  // read cannot be synced; the file is made all the same.
  int directory = -1;
  if (keptDirectory_ >= 0 && std::strcmp(name, missingName_) == 0) {
    directory = keptDirectory_;
    keptDirectory_ = -1;
  } else {
    DropKeptDirectory();
    directory = OpenDescriptor(directoryName, O_RDONLY | O_DIRECTORY);
    if (directory < 0 && errno != EACCES) return DosErrorOf(errno);
  }
  missingName_[0] = '\0';
  const char* slash = std::strrchr(name, '/');
  const char* base = directory >= 0 && slash != nullptr ? slash + 1 : name;
  // O_EXCL fails on any name that exists, a link (even a dangling one)
  // included: an existing file is never emptied, nor a link's target.
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  int fd = static_cast<int>(Gated([&] {
    return static_cast<long>(directory >= 0 ? ::openat(directory, base, flags, 0666)
                                            : ::open(name, flags, 0666));
  }));
  struct stat status = {};
  // A disk with no room for the entry or no inode left is a full disk.
  uint16_t code = fd < 0 ? (errno == EEXIST          ? DosFileExists
                            : IsRoomExhausted(errno) ? NoRoomAtSync
                                                     : DosErrorOf(errno))
                         : 0;
  if (code == 0 && ::fstat(fd, &status) != 0) code = DosErrorOf(errno);
  // A umask that takes the owner's write bit would make a file that the
  // next run refuses as read-only.
  if (code == 0 && (status.st_mode & S_IWUSR) == 0 &&
      ::fchmod(fd, (status.st_mode & 07777) | S_IWUSR) == 0) {
    status.st_mode |= S_IWUSR;
  }
  // The new entry is put on the device at once, and the directory let go:
  // no handle is held that a later step does not need.
  if (code == 0 && directory >= 0) {
    code = SyncedDirectory(Retried([&] { return static_cast<long>(::fsync(directory)); }));
  }
  if (directory >= 0) ::close(directory);
  OwnFile* entry = nullptr;
  if (code == 0) {
    code = Adopt(fd, handle, entry);
  } else if (fd >= 0) {
    ::close(fd);
  }
  if (code != 0) return code;
  entry->writable = true;
  entry->type = status.st_mode & S_IFMT;
  entry->identity = IdentityOf(status);
  return 0;
}

uint16_t PosixPlatform::Read(uint16_t handle, uint8_t* bytes, uint16_t count, uint16_t& got) {
  got = 0;
  const int fd = DescriptorOf(handle);
  long n = Gated([&] { return static_cast<long>(::read(fd, bytes, count)); });
  if (n < 0) return DosErrorOf(errno);
  got = static_cast<uint16_t>(n);
  if (OwnFile* entry = OwnFileOf(handle)) entry->position += got;
  return 0;
}

namespace {

// Writes until count bytes are written, the disk has no more room, or the
// write fails.
uint16_t WriteAll(int fd, const uint8_t* bytes, uint16_t count, uint16_t& written) {
  while (written < count) {
    long n =
        Gated([&] { return static_cast<long>(::write(fd, bytes + written, count - written)); });
    if (n < 0) return IsRoomExhausted(errno) ? 0 : DosErrorOf(errno);
    if (n == 0) break;
    written = static_cast<uint16_t>(written + n);
  }
  return 0;
}

}  // namespace

// A regular file this host opened for writing gets each write whole or not
// at all, so that no part of a line is ever left for the next one to run
// into. Its bytes are reserved first, where the file system can, and held
// against the file-size limit: a write with no room for all of them writes
// none. Where the file system cannot reserve, the part that went at the end
// of the file is cut off again when the rest does not, with every signal
// that could be caught held back from the write to the cut. A part written
// over bytes of the file (on an end-of-file mark) is not cut, which would
// drop the bytes after it too: it is given as written, for the caller to
// put back what it overwrote.
uint16_t PosixPlatform::WriteWhole(OwnFile& file, const uint8_t* bytes, uint16_t count,
                                   uint16_t& written) {
  const int fd = file.descriptor;
  if (fileSizeLimit_ == 0) {
    struct rlimit limit = {};
    fileSizeLimit_ = ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                         ? limit.rlim_cur
                         : UINT64_MAX;
  }
  if (fileSizeLimit_ != UINT64_MAX && file.position + count > fileSizeLimit_) return 0;
  const long reserved = Gated([&] {
    return static_cast<long>(
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(file.position), count));
  });
  if (reserved < 0 && IsRoomExhausted(errno)) return 0;
  const bool hold = reserved < 0;
  const SignalBits before = hold ? ChangeMask(SIG_BLOCK, ~SignalBits{0}) : 0;
  uint16_t code = WriteAll(fd, bytes, count, written);
  if (written != count && written != 0 && file.append) {
    // The write went where the end then was, which another program may
    // have moved: it began its count before where it left the position.
    const off_t after = ::lseek(fd, 0, SEEK_CUR);
    if (after >= written && ::ftruncate(fd, after - written) == 0 &&
        ::lseek(fd, after - written, SEEK_SET) >= 0) {
      written = 0;
    }
  }
  if (hold) ChangeMask(SIG_SETMASK, before);
  file.position += written;
  return code;
}

uint16_t PosixPlatform::Write(uint16_t handle, const uint8_t* bytes, uint16_t count,
                              uint16_t& written) {
  written = 0;
  OwnFile* entry = OwnFileOf(handle);
  if (entry != nullptr) entry->synced = false;
  if (entry != nullptr && entry->writable && entry->type == S_IFREG && count != 0) {
    return WriteWhole(*entry, bytes, count, written);
  }
  const uint16_t code = WriteAll(DescriptorOf(handle), bytes, count, written);
  if (entry != nullptr) entry->position += written;
  // A write of zero bytes (which MS-DOS takes as "the end of the file is
  // here") writes and cuts nothing; it is still a call on the system, where
  // a break is noticed.
  if (count == 0) Gated([] { return 0L; });
  return code;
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
  if (OwnFile* entry = OwnFileOf(handle)) entry->position = static_cast<uint64_t>(at);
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

uint16_t PosixPlatform::AppendAtEnd(uint16_t handle) {
  OwnFile* entry = OwnFileOf(handle);
  if (entry == nullptr || !entry->writable) return DosInvalidHandle;
  // The file's only status flag: the host opens it with no other.
  const int fd = entry->descriptor;
  if (Gated([&] { return static_cast<long>(::fcntl(fd, F_SETFL, O_APPEND)); }) < 0) {
    return DosErrorOf(errno);
  }
  entry->append = true;
  return 0;
}

uint16_t PosixPlatform::IsStillNamed(uint16_t handle, const char* name, bool& named) {
  named = false;
  const OwnFile* entry = OwnFileOf(handle);
  if (entry == nullptr) return DosInvalidHandle;
  struct stat status = {};
  long found = Gated([&] { return static_cast<long>(::lstat(name, &status)); });
  if (found < 0 && errno == ENOENT) {
    // The file may have been found ignoring case.
    const uint16_t code = FindCaseVariant(name, nameFound);
    if (code == DosFileNotFound) return 0;
    if (code != 0) return code;
    found = Gated([&] { return static_cast<long>(::lstat(nameFound, &status)); });
    if (found < 0 && errno == ENOENT) return 0;
  }
  if (found < 0) return DosErrorOf(errno);
  named = static_cast<uint64_t>(status.st_dev) == entry->identity.volume &&
          static_cast<uint64_t>(status.st_ino) == entry->identity.index;
  return 0;
}

uint16_t PosixPlatform::Lock(uint16_t handle) {
  const int fd = DescriptorOf(handle);
  // An open file description lock: it belongs to this open of the file, so
  // every other grader, opening it afresh, waits for it in this process or
  // another; and it is one with the record locks other programs take, the
  // Windows grader under Wine among them.
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (Retried([&] { return static_cast<long>(::fcntl(fd, F_OFD_SETLK, &whole)); }) == 0) return 0;
  if (errno != EAGAIN && errno != EACCES) return DosErrorOf(errno);
  // A record lock that this very process holds (a wrapper that locked the
  // file with lockf, then started the grader in its place) conflicts with
  // the open's own lock, and the system would not see the wait on itself
  // for the deadlock it is: it is no other run's, and keeps every other
  // run out as well.
  struct flock holder = whole;
  if (::fcntl(fd, F_OFD_GETLK, &holder) == 0 && holder.l_type != F_UNLCK &&
      holder.l_pid == ::getpid()) {
    return 0;
  }
  return Retried([&] { return static_cast<long>(::fcntl(fd, F_OFD_SETLKW, &whole)); }) < 0
             ? DosErrorOf(errno)
             : 0;
}

uint16_t PosixPlatform::Sync(uint16_t handle) {
  const int fd = DescriptorOf(handle);
  OwnFile* entry = OwnFileOf(handle);
  // A file the host did not open is taken as its kind allows.
  const bool regular = entry != nullptr && entry->type == S_IFREG;
  const uint16_t code =
      Synced(Retried([&] { return static_cast<long>(::fdatasync(fd)); }), regular);
  if (entry != nullptr) entry->synced = code == 0;
  return code;
}

uint16_t PosixPlatform::Identify(uint16_t handle, FileIdentity& identity) {
  identity = {};
  if (const OwnFile* entry = OwnFileOf(handle)) {
    identity = entry->identity;
    return 0;
  }
  struct stat status = {};
  const int fd = DescriptorOf(handle);
  if (Gated([&] { return static_cast<long>(::fstat(fd, &status)); }) < 0) return DosErrorOf(errno);
  identity = IdentityOf(status);
  return 0;
}

uint16_t PosixPlatform::IsCharacterDevice(uint16_t handle, bool& isDevice) {
  isDevice = false;
  // A file this host opened is known from its open to be no device.
  if (const OwnFile* entry = OwnFileOf(handle); entry != nullptr && entry->type != S_IFCHR) {
    return 0;
  }
  const int fd = DescriptorOf(handle);
  long terminal = Gated([&] { return static_cast<long>(::isatty(fd)); });
  isDevice = terminal == 1;
  if (isDevice || errno != EBADF) return 0;
  return DosInvalidHandle;
}

bool PosixPlatform::IsRegularFile(uint16_t handle) {
  const OwnFile* entry = OwnFileOf(handle);
  return entry != nullptr && entry->regular;
}

// The file system tells where the next data is (SEEK_DATA); one that keeps
// no holes, or cannot tell, says here. A hole that runs to the end has no
// data after it (ENXIO): the position goes to the end.
uint16_t PosixPlatform::PassHole(uint16_t handle, bool& passed) {
  passed = false;
  OwnFile* entry = OwnFileOf(handle);
  if (entry == nullptr || !entry->regular) return 0;
  const int fd = entry->descriptor;
  const off_t from = static_cast<off_t>(entry->position);
  long at = Gated([&] { return static_cast<long>(::lseek(fd, from, SEEK_DATA)); });
  if (at < 0 && errno == ENXIO) {
    at = Gated([&] { return static_cast<long>(::lseek(fd, 0, SEEK_END)); });
    // A file cut short since: the position stays where it was.
    if (at >= 0 && at < from) {
      at = Gated([&] { return static_cast<long>(::lseek(fd, from, SEEK_SET)); });
    }
  }
  if (at < 0) return DosErrorOf(errno);
  entry->position = static_cast<uint64_t>(at);
  passed = at > from;
  return 0;
}

uint16_t PosixPlatform::Close(uint16_t handle) {
  const int fd = DescriptorOf(handle);
  bool synced = false;
  if (OwnFile* entry = OwnFileOf(handle)) {
    synced = entry->writable && entry->synced;
    *entry = OwnFile{};
  }
  long done = Gated([&] { return static_cast<long>(::close(fd)); });
  // On Linux the descriptor is gone even when close reports EINTR. A file
  // synced since its last write has what it wrote on the device: a failed
  // close loses nothing of it, and is no failure.
  if (done < 0 && errno != EINTR && !synced) return DosErrorOf(errno);
  return 0;
}

}  // namespace ruv
