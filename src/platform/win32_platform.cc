// The Win32 host: HANDLEs behind MS-DOS handles in one fixed table, Win32
// error codes turned into MS-DOS error numbers (win32_errors.cc), and the
// break key (Ctrl-C, Ctrl-Break) noticed at every call on the system.
#include "platform/win32_platform.h"

#include <windows.h>

#include "platform/win32_command_line.h"
#include "platform/win32_errors.h"

namespace ruv {
namespace {

uint16_t LastError() { return DosErrorOfWin32(GetLastError()); }

// The break key. The console runs the control handler on a thread of its
// own. While the main thread is between two calls on the system, the
// handler only sets the flag, and the main thread notices it at its next
// call. While the main thread is inside a call (which may block for ever,
// reading a pipe), the handler stops the main thread where it is and ends
// the run itself: the interrupted call is never resumed. The flag is
// checked after the main thread marks itself inside a call, so either the
// main thread sees the flag or the handler sees the mark; whoever turns the
// flag from 1 to 0 runs the break routine.
HANDLE mainThread = nullptr;
HANDLE breakEvent = nullptr;
volatile LONG breakPending = 0;
volatile LONG inCall = 0;
volatile LONG handlersInstalled = 0;
volatile LONG takenOver = 0;
// The console runs the handler on a new thread for every event; while one
// runs, the others only leave the break pending.
volatile LONG handlerBusy = 0;
// While the end signals are held, a break is only left pending.
volatile LONG breaksHeld = 0;
BreakRoutine breakRoutine = nullptr;
DivideFaultRoutine divideFaultRoutine = nullptr;
PVOID divideFaultHandler = nullptr;

LONG Peek(volatile LONG& value) { return InterlockedCompareExchange(&value, 0, 0); }

[[noreturn]] void RunBreakRoutine() {
  InterlockedExchange(&inCall, 0);
  breakRoutine();
  ExitProcess(255);
}

// Takes the pending break for the calling thread.
bool ClaimBreak() { return InterlockedCompareExchange(&breakPending, 0, 1) == 1; }

BOOL WINAPI OnControlEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // Held to the end of a run whose line is on the disk: dropped.
  if (Peek(handlersInstalled) == 0) return Peek(breaksHeld) != 0;
  InterlockedExchange(&breakPending, 1);
  SetEvent(breakEvent);
  // Once a handler runs the program, its own calls notice later breaks.
  if (Peek(takenOver) != 0 || Peek(inCall) == 0 || Peek(breaksHeld) != 0) return TRUE;
  if (InterlockedExchange(&handlerBusy, 1) != 0) return TRUE;
  if (SuspendThread(mainThread) == static_cast<DWORD>(-1)) {
    InterlockedExchange(&handlerBusy, 0);
    return TRUE;
  }
  // The suspension takes hold later; asking for the thread's registers
  // waits until it has.
  CONTEXT registers = {};
  registers.ContextFlags = CONTEXT_CONTROL;
  GetThreadContext(mainThread, &registers);
  if (Peek(inCall) != 0 && Peek(breaksHeld) == 0 && ClaimBreak()) {
    InterlockedExchange(&takenOver, 1);
    RunBreakRoutine();
  }
  ResumeThread(mainThread);
  InterlockedExchange(&handlerBusy, 0);
  return TRUE;
}

// A division by zero and the quotient that does not fit (the smallest
// number divided by -1) are one processor fault, which Windows reports
// under two names.
LONG CALLBACK OnException(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  if (code != EXCEPTION_INT_DIVIDE_BY_ZERO && code != EXCEPTION_INT_OVERFLOW) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  if (divideFaultRoutine != nullptr) divideFaultRoutine();
  ExitProcess(200);
}

// Runs one call on the system; a break noticed before or after it goes to
// the break routine instead.
bool BreakToRun() { return Peek(breakPending) != 0 && Peek(breaksHeld) == 0 && ClaimBreak(); }

template <typename Call>
BOOL Gated(Call call) {
  InterlockedExchange(&inCall, 1);
  if (BreakToRun()) RunBreakRoutine();
  const BOOL done = call();
  // The code of the call outlives the flag operations.
  const DWORD error = GetLastError();
  InterlockedExchange(&inCall, 0);
  if (BreakToRun()) RunBreakRoutine();
  SetLastError(error);
  return done;
}

// A console read that the break key cuts short returns before the console
// calls the control handler; the break is awaited a moment, so that the
// cut read is not taken for the end of the input.
constexpr DWORD BreakDelayMilliseconds = 100;

void AwaitBreakAfterConsoleRead(HANDLE file) {
  DWORD mode = 0;
  if (GetConsoleMode(file, &mode)) WaitForSingleObject(breakEvent, BreakDelayMilliseconds);
}

constexpr DWORD Sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The disk file behind a handle, or none: the console, a pipe, NUL.
bool IsDiskFile(HANDLE file) { return GetFileType(file) == FILE_TYPE_DISK; }

}  // namespace

HANDLE Win32Platform::HandleOf(uint16_t handle) const {
  if (handle >= HandleCount || handles_[handle].file == nullptr) return INVALID_HANDLE_VALUE;
  return handles_[handle].file;
}

uint16_t Win32Platform::OpenHandle(const char* name, uint32_t access, uint32_t disposition,
                                   uint16_t& handle) {
  const bool readOnly = access == GENERIC_READ;
  HANDLE file = INVALID_HANDLE_VALUE;
  Gated([&] {
    file = CreateFileA(name, access, Sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  if (file == INVALID_HANDLE_VALUE) {
    // A disk with no room left for a new file's entry is a full disk.
    const DWORD error = GetLastError();
    return IsRoomExhaustedWin32(error) ? NoRoomAtSync : DosErrorOfWin32(error);
  }
  // A file marked read-only may not be written, by any user: Windows says
  // so at the open, and so does this host where Windows lets an
  // administrator through (Wine run as root).
  BY_HANDLE_FILE_INFORMATION information = {};
  if (!readOnly && disposition == OPEN_EXISTING && GetFileInformationByHandle(file, &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    CloseHandle(file);
    return DosAccessDenied;
  }
  for (uint16_t h = FirstOwnHandle; h < HandleCount; ++h) {
    if (handles_[h].file == nullptr) {
      handles_[h] = {file, readOnly && IsDiskFile(file), false};
      handle = h;
      return 0;
    }
  }
  CloseHandle(file);
  return DosTooManyOpenFiles;
}

Win32Platform::Win32Platform() : tail_(CommandTailOf(GetCommandLineA())) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // A process started with no standard handle at all reads and writes NUL
  // there, as a closed descriptor gets /dev/null on Linux.
  const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (uint16_t h = 0; h < 3; ++h) {
    HANDLE& file = handles_[h].file;
    file = GetStdHandle(standard[h]);
    if (file == nullptr || file == INVALID_HANDLE_VALUE) {
      file = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, Sharing, nullptr, OPEN_EXISTING, 0,
                         nullptr);
    }
  }
  breakEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
}

CommandTail Win32Platform::GetCommandTail() { return tail_; }

void Win32Platform::Exit(uint8_t status) { ExitProcess(status); }

void Win32Platform::WriteStandardText(const char* text, uint16_t count) {
  for (DWORD done = 0; done < count;) {
    DWORD written = 0;
    if (!Gated(
            [&] { return WriteFile(HandleOf(1), text + done, count - done, &written, nullptr); }) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

void Win32Platform::InstallHandlers(BreakRoutine onBreak, DivideFaultRoutine onDivideFault) {
  breakRoutine = onBreak;
  divideFaultRoutine = onDivideFault;
  InterlockedExchange(&breakPending, 0);
  ResetEvent(breakEvent);
  InterlockedExchange(&handlersInstalled, 1);
  divideFaultHandler = AddVectoredExceptionHandler(1, OnException);
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

void Win32Platform::RestoreHandlers() {
  if (InterlockedExchange(&handlersInstalled, 0) == 0) return;
  // Held breaks stay held to the end of the process.
  if (Peek(breaksHeld) == 0) SetConsoleCtrlHandler(OnControlEvent, FALSE);
  if (divideFaultHandler != nullptr) RemoveVectoredExceptionHandler(divideFaultHandler);
  divideFaultHandler = nullptr;
  breakRoutine = nullptr;
  InterlockedExchange(&breakPending, 0);
}

void Win32Platform::HoldEndSignals() { InterlockedExchange(&breaksHeld, 1); }

void Win32Platform::ReleaseEndSignals(bool) {
  // Windows has no other signal that ends a run: the break key is let in
  // again, one that came meanwhile at once.
  InterlockedExchange(&breaksHeld, 0);
  Gated([] { return TRUE; });
}

uint32_t Win32Platform::FreeStackBytes() {
  // The stack is one reserved region; the system keeps its last pages as
  // the guard against overflow.
  constexpr uintptr_t GuardReserve = 16 * 1024;
  MEMORY_BASIC_INFORMATION region = {};
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (VirtualQuery(reinterpret_cast<const void*>(here), &region, sizeof region) == 0) {
    return UINT32_MAX;
  }
  const auto bottom = reinterpret_cast<uintptr_t>(region.AllocationBase) + GuardReserve;
  if (here <= bottom) return 0;
  const uint64_t free = here - bottom;
  return free > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(free);
}

uint16_t Win32Platform::Open(const char* name, OpenAccess access, uint16_t& handle) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory is refused with 5. No
  // open of a file waits on Windows, so ReadOnlyNoWait is ReadOnly.
  const DWORD rights =
      access == OpenAccess::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  return OpenHandle(name, rights, OPEN_EXISTING, handle);
}

uint16_t Win32Platform::Exists(const char* name, bool& exists) {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  Gated([&] {
    attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES;
  });
  exists = true;
  if (attributes != INVALID_FILE_ATTRIBUTES) return 0;
  const uint16_t code = LastError();
  if (code == DosFileNotFound) {
    exists = false;
    return 0;
  }
  return code;
}

uint16_t Win32Platform::CreateNew(const char* name, uint16_t& handle) {
  // CREATE_NEW fails with 80 on any name that exists, a link included.
  return OpenHandle(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, handle);
}

uint16_t Win32Platform::Read(uint16_t handle, uint8_t* bytes, uint16_t count, uint16_t& got) {
  got = 0;
  const HANDLE file = HandleOf(handle);
  DWORD n = 0;
  const BOOL done = Gated([&] {
    const BOOL read = ReadFile(file, bytes, count, &n, nullptr);
    const DWORD error = GetLastError();
    if (read ? n == 0 : error == ERROR_OPERATION_ABORTED) AwaitBreakAfterConsoleRead(file);
    SetLastError(error);
    return read;
  });
  if (!done) {
    // A pipe whose writer has gone is at its end.
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    return DosErrorOfWin32(error);
  }
  got = static_cast<uint16_t>(n);
  return 0;
}

uint16_t Win32Platform::Write(uint16_t handle, const uint8_t* bytes, uint16_t count,
                              uint16_t& written) {
  written = 0;
  const HANDLE file = HandleOf(handle);
  // A file appended to at its end as it is now: another program may have
  // emptied it (a rotation by copy and truncate) since the position was set.
  if (handle >= FirstOwnHandle && handle < HandleCount && handles_[handle].append && count != 0) {
    LARGE_INTEGER none = {};
    if (!Gated([&] { return SetFilePointerEx(file, none, nullptr, FILE_END); })) return LastError();
  }
  while (written < count) {
    DWORD n = 0;
    if (!Gated([&] { return WriteFile(file, bytes + written, count - written, &n, nullptr); })) {
      const DWORD error = GetLastError();
      return IsRoomExhaustedWin32(error) ? 0 : DosErrorOfWin32(error);
    }
    if (n == 0) break;
    written = static_cast<uint16_t>(written + n);
  }
  // A write of zero bytes (which MS-DOS takes as "the end of the file is
  // here") writes and cuts nothing; it is still a call on the system, where
  // a break is noticed.
  if (count == 0) Gated([] { return TRUE; });
  return 0;
}

uint16_t Win32Platform::Seek(uint16_t handle, int32_t offset, SeekOrigin origin,
                             uint32_t& position) {
  const HANDLE file = HandleOf(handle);
  LONG high = offset < 0 ? -1 : 0;
  DWORD method = FILE_CURRENT;
  switch (origin) {
    case SeekOrigin::Start:
      high = 0;
      method = FILE_BEGIN;
      break;
    case SeekOrigin::Current: break;
    case SeekOrigin::End: method = FILE_END; break;
  }
  DWORD low = 0;
  const BOOL done = Gated([&] {
    // INVALID_SET_FILE_POINTER is also a valid low half of a position.
    SetLastError(NO_ERROR);
    low = SetFilePointer(file, offset, &high, method);
    return low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
  });
  if (!done) return LastError();
  // A position is 32 bits wide; a larger one cannot be named.
  if (high != 0) return DosSeekError;
  position = low;
  return 0;
}

uint16_t Win32Platform::Truncate(uint16_t handle) {
  const HANDLE file = HandleOf(handle);
  return Gated([&] { return SetEndOfFile(file); }) ? 0 : LastError();
}

uint16_t Win32Platform::AppendAtEnd(uint16_t handle) {
  if (handle < FirstOwnHandle || handle >= HandleCount || handles_[handle].file == nullptr) {
    return DosInvalidHandle;
  }
  handles_[handle].append = true;
  return 0;
}

uint16_t Win32Platform::IsStillNamed(uint16_t, const char*, bool& named) {
  // Files are opened without FILE_SHARE_DELETE: while the handle is open,
  // no other program can rename the file, put another in its place, or
  // remove it.
  named = true;
  return 0;
}

uint16_t Win32Platform::Lock(uint16_t handle) {
  const HANDLE file = HandleOf(handle);
  OVERLAPPED from = {};
  // The whole file, as far as it can ever grow; without
  // LOCKFILE_FAIL_IMMEDIATELY the call waits for the lock.
  if (!Gated([&] {
        return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &from);
      })) {
    return LastError();
  }
  if (handle < HandleCount) handles_[handle].locked = true;
  return 0;
}

uint16_t Win32Platform::Sync(uint16_t handle) {
  const HANDLE file = HandleOf(handle);
  // NUL, the console and pipes hold nothing for a disk. NTFS keeps a new
  // file's entry in its directory in the log that the flush writes out.
  if (!IsDiskFile(file)) return 0;
  if (Gated([&] { return FlushFileBuffers(file); })) return 0;
  return IsRoomExhaustedWin32(GetLastError()) ? NoRoomAtSync : LastError();
}

uint16_t Win32Platform::Identify(uint16_t handle, FileIdentity& identity) {
  identity = {};
  const HANDLE file = HandleOf(handle);
  if (!IsDiskFile(file)) return 0;
  BY_HANDLE_FILE_INFORMATION information = {};
  if (!Gated([&] { return GetFileInformationByHandle(file, &information); })) {
    // A standard handle may have been given without the right to ask
    // (Wine's handle of a redirected file has not): it is no file that
    // this host opened, and the grader's own files are told from it.
    return handle < FirstOwnHandle ? 0 : LastError();
  }
  identity.regular = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  identity.volume = information.dwVolumeSerialNumber;
  identity.index = uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
  return 0;
}

uint16_t Win32Platform::IsCharacterDevice(uint16_t handle, bool& isDevice) {
  const HANDLE file = HandleOf(handle);
  DWORD type = FILE_TYPE_UNKNOWN;
  const BOOL known = Gated([&] {
    SetLastError(NO_ERROR);
    type = GetFileType(file);
    return type != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
  });
  // The console is a character device (so are NUL and the serial ports);
  // a disk file or a pipe is not.
  isDevice = type == FILE_TYPE_CHAR;
  return known ? 0 : LastError();
}

bool Win32Platform::IsRegularFile(uint16_t handle) {
  return handle >= FirstOwnHandle && handle < HandleCount && handles_[handle].regular;
}

uint16_t Win32Platform::PassHole(uint16_t, bool& passed) {
  passed = false;
  return 0;
}

uint16_t Win32Platform::Close(uint16_t handle) {
  const HANDLE file = HandleOf(handle);
  if (handle >= FirstOwnHandle && handle < HandleCount) {
    // Locks are released at the close only "when resources allow": at once
    // here, for the next grader waiting.
    if (handles_[handle].locked) {
      OVERLAPPED from = {};
      UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &from);
    }
    handles_[handle] = {};
  }
  return Gated([&] { return CloseHandle(file); }) ? 0 : LastError();
}

}  // namespace ruv
