// The operating-system services the grader calls, as one small interface.
//
// Every file service returns 0 or the MS-DOS error number of its failure;
// nothing past this seam ever sees a host's own error numbers. Handles are
// MS-DOS handles: 0 and 1 are the process's standard input and output, 2 to 4
// the other standard handles, and every file the program opens gets 5 or more.
#pragma once

#include <cstdint>

namespace ruv {

// MS-DOS error numbers that the hosts produce.
inline constexpr uint16_t DosFileNotFound = 2;
inline constexpr uint16_t DosPathNotFound = 3;
inline constexpr uint16_t DosTooManyOpenFiles = 4;
inline constexpr uint16_t DosAccessDenied = 5;
inline constexpr uint16_t DosInvalidHandle = 6;
inline constexpr uint16_t DosNotEnoughMemory = 8;
inline constexpr uint16_t DosInvalidAccess = 12;
inline constexpr uint16_t DosSeekError = 25;
inline constexpr uint16_t DosWriteFault = 29;
inline constexpr uint16_t DosGeneralFailure = 31;
inline constexpr uint16_t DosSharingViolation = 32;
inline constexpr uint16_t DosSharingBufferExceeded = 36;
inline constexpr uint16_t DosFileExists = 80;

// MS-DOS's read fault. Neither host's table turns a failure of its own into
// it (the Win32 host passes Windows's 30 through, as every number up to 88);
// the tests plant it as a read that fails.
inline constexpr uint16_t DosReadFault = 30;

// Handles 0 to 4 are the standard handles, never closed; files the program
// opens get this handle or a higher one.
inline constexpr uint16_t FirstOwnHandle = 5;

// A critical (hardware) error n makes the failing call return this + n % 32.
inline constexpr uint16_t DosCriticalErrorBase = 150;

// No MS-DOS error number: what Sync gives when the disk or the quota turns
// out to have no room for what was written only as it is put on the device.
// It is the number the program reports for every write that does not fit
// (a short write), so that a full disk reads the same wherever it is found.
inline constexpr uint16_t NoRoomAtSync = 101;

// ReadOnlyNoWait reads as ReadOnly, but the open itself never waits: not
// for the writer of a FIFO, nor for a device.
enum class OpenAccess : uint8_t { ReadOnly, ReadWrite, ReadOnlyNoWait };
enum class SeekOrigin : uint8_t { Start, Current, End };

// The command tail: the text after the program's name, at most 127 bytes.
struct CommandTail {
  const char* chars;
  uint8_t length;
};

// What a handle is open on: whether it is a regular disk file, and which
// file, so that two handles on one file (through a link, or the same name)
// can be told apart from handles on two files.
struct FileIdentity {
  bool regular;
  uint64_t volume;
  uint64_t index;
};

// Routines the process installs for the break key and the divide fault. Both
// end the process and never return.
using BreakRoutine = void (*)();
using DivideFaultRoutine = void (*)();

class Platform {
 public:
  // The command tail handed to the process at start.
  virtual CommandTail GetCommandTail() = 0;

  // Ends the process with the given 8-bit status.
  [[noreturn]] virtual void Exit(uint8_t status) = 0;

  // Writes a text to the process's standard output in one piece, so that
  // it cannot be interleaved with another process's; a failure goes
  // unnoticed.
  virtual void WriteStandardText(const char* text, uint16_t count) = 0;

  // Puts the program's routines in place of the host's handlers for the
  // break key and the divide fault, keeping the replaced ones; the break
  // routine is called when a break is noticed during a call on the host.
  virtual void InstallHandlers(BreakRoutine onBreak, DivideFaultRoutine onDivideFault) = 0;
  // Puts back the handlers that InstallHandlers replaced.
  virtual void RestoreHandlers() = 0;
  // Holds the signals that would end the process (the break key, and on
  // POSIX every signal whose default action ends it, but SIGKILL): until
  // ReleaseEndSignals none of them ends it or disturbs a call, and the end
  // of the process drops them.
  virtual void HoldEndSignals() = 0;
  // Lets the held signals in again, one already held at once, under the
  // signal mask the process was started with. With asBreaks every one of
  // them goes to the break routine from then on, as the break key does, or
  // stays held to the end where the host cannot catch it; otherwise each
  // does what it did before the hold.
  virtual void ReleaseEndSignals(bool asBreaks) = 0;

  // Bytes of stack still free below the caller.
  virtual uint32_t FreeStackBytes() = 0;

  // Opens an existing file; no sharing bits. A directory is refused with 5,
  // and so is, for ReadWrite, a symbolic link, whatever it leads to.
  virtual uint16_t Open(const char* name, OpenAccess access, uint16_t& handle) = 0;
  // Whether a file of that name exists; a failed query leaves the answer
  // to the caller.
  virtual uint16_t Exists(const char* name, bool& exists) = 0;
  // Creates a new normal file, never following a link; 80 when the name
  // exists already, so that no file is ever emptied. The handle may read
  // and write.
  virtual uint16_t CreateNew(const char* name, uint16_t& handle) = 0;
  // Reads up to count bytes; got is 0 at the end of the file.
  virtual uint16_t Read(uint16_t handle, uint8_t* bytes, uint16_t count, uint16_t& got) = 0;
  // Moves the position of a handle that Open gave for reading past NUL
  // bytes that begin there and that it knows of without reading them: a
  // hole of its file (bytes the file system keeps no data for, which read
  // as NUL bytes) up to the next byte of data or the end of the file, and,
  // in front of a host, NUL bytes read ahead. passed is false, and nothing
  // moved, where it knows of none; a host that cannot tell knows of none.
  virtual uint16_t PassHole(uint16_t handle, bool& passed) = 0;
  // Writes count bytes; a full disk shows as written < count, not as a code.
  // A host may write nothing of a write to a file it opened that does not
  // fit whole (written is then 0), rather than leave a part of it; a part
  // written over bytes the file held is given as written, for the caller
  // to put those bytes back.
  virtual uint16_t Write(uint16_t handle, const uint8_t* bytes, uint16_t count,
                         uint16_t& written) = 0;
  // Moves the file position and gives the new one. From the start the
  // offset counts as unsigned, as MS-DOS takes it; otherwise it is signed.
  virtual uint16_t Seek(uint16_t handle, int32_t offset, SeekOrigin origin, uint32_t& position) = 0;
  // Sets the end of the file at the current position.
  virtual uint16_t Truncate(uint16_t handle) = 0;
  // From now on every write through the handle, of a file this host opened
  // for writing, goes at the end of the file as it is at the moment of the
  // write, wherever the file position was; the position is left after it.
  virtual uint16_t AppendAtEnd(uint16_t handle) = 0;
  // Whether the name still names the file open on the handle: another
  // program may have put another file in its place (an editor's save by
  // rename) or taken it away since the open. No file of that name is no
  // failure: named is then false.
  virtual uint16_t IsStillNamed(uint16_t handle, const char* name, bool& named) = 0;
  // Takes an exclusive lock of the whole file for this handle, waiting as
  // long as another process holds one (a lock this process holds itself
  // is not waited for); the close releases it.
  virtual uint16_t Lock(uint16_t handle) = 0;
  // Puts what was written through the handle on the device, and for a file
  // this host created, its entry in its directory too. A handle that cannot
  // be synced by its nature (a device such as /dev/null) is no failure; a
  // regular file always can be. A full disk found here gives NoRoomAtSync.
  virtual uint16_t Sync(uint16_t handle) = 0;
  // What the handle is open on.
  virtual uint16_t Identify(uint16_t handle, FileIdentity& identity) = 0;
  // Whether the handle is a character device (a terminal).
  virtual uint16_t IsCharacterDevice(uint16_t handle, bool& isDevice) = 0;
  // Whether a handle that Open gave for reading is a regular disk file, as
  // the host learnt when it opened it (no call on the system); a host that
  // cannot tell says no.
  virtual bool IsRegularFile(uint16_t handle) = 0;
  virtual uint16_t Close(uint16_t handle) = 0;

 protected:
  ~Platform() = default;
};

// The host the program runs on, chosen once before the run starts.
Platform& Host();
void UseHost(Platform& platform);

}  // namespace ruv
