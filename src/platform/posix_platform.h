// The grader's host on Linux and other POSIX systems.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace ruv {

class PosixPlatform final : public Platform {
 public:
  // Forms the command tail from argv[1..], finds the top of the stack and
  // makes sure descriptors 0 to 2 are open: calls that need little stack,
  // as the stack may be very small.
  PosixPlatform(int argc, char** argv);

  CommandTail GetCommandTail() override;
  [[noreturn]] void Exit(uint8_t status) override;
  void WriteStandardText(const char* text, uint16_t count) override;
  // Also keeps writes from ending the process (IgnoreWriteSignals).
  void InstallHandlers(BreakRoutine onBreak, DivideFaultRoutine onDivideFault) override;
  void RestoreHandlers() override;
  void HoldEndSignals() override;
  void ReleaseEndSignals(bool asBreaks) override;
  uint32_t FreeStackBytes() override;

  uint16_t Open(const char* name, OpenAccess access, uint16_t& handle) override;
  uint16_t Exists(const char* name, bool& exists) override;
  uint16_t CreateNew(const char* name, uint16_t& handle) override;
  uint16_t Read(uint16_t handle, uint8_t* bytes, uint16_t count, uint16_t& got) override;
  uint16_t Write(uint16_t handle, const uint8_t* bytes, uint16_t count, uint16_t& written) override;
  uint16_t Seek(uint16_t handle, int32_t offset, SeekOrigin origin, uint32_t& position) override;
  uint16_t Truncate(uint16_t handle) override;
  uint16_t AppendAtEnd(uint16_t handle) override;
  uint16_t IsStillNamed(uint16_t handle, const char* name, bool& named) override;
  uint16_t Lock(uint16_t handle) override;
  uint16_t Sync(uint16_t handle) override;
  uint16_t Identify(uint16_t handle, FileIdentity& identity) override;
  uint16_t IsCharacterDevice(uint16_t handle, bool& isDevice) override;
  bool IsRegularFile(uint16_t handle) override;
  uint16_t PassHole(uint16_t handle, bool& passed) override;
  uint16_t Close(uint16_t handle) override;

  // Keeps SIGPIPE and SIGXFSZ from ending the process, to its end: a failed
  // write is a code like any other. For a program that installs no
  // handlers, such as a checker.
  static void IgnoreWriteSignals();

  // What this host itself needs of the stack below the program's check:
  // FreeStackBytes counts it as used.
  static uint64_t OwnStackNeed();

  // Asks an answer's file system at its open by path (statfs on its entry
  // in /proc/self/fd), not of its descriptor (fstatfs), for a program that
  // a judge may run under a filter of system calls that lets only the path
  // form through, such as a checker. The grader asks the descriptor, which
  // needs no /proc.
  void AskFileSystemsByPath() { fileSystemsByPath_ = true; }

 private:
  static constexpr uint8_t TailCapacity = 127;

  // What the host learnt of a descriptor it opened, kept until its close.
  struct OwnFile {
    int descriptor = -1;   // -1: a free entry
    bool regular = false;  // opened for reading on a regular file
    bool writable = false;
    // Its writes go at the end of the file as it is then (O_APPEND).
    bool append = false;
    // Synced since its last write: what it wrote is on the device.
    bool synced = false;
    unsigned type = 0;  // the file's type bits (S_IFMT) at its open
    // The file position, known from every call that moves it.
    uint64_t position = 0;
    FileIdentity identity = {};
  };
  // MS-DOS gives a process 20 handles, 5 of them the standard ones.
  static constexpr uint8_t OwnFileCapacity = 15;

  OwnFile* OwnFileOf(uint16_t handle);
  // Gives the descriptor its handle and its entry, or closes it and fails
  // with 4 when neither can be had.
  uint16_t Adopt(int descriptor, uint16_t& handle, OwnFile*& entry);

  char tail_[TailCapacity];
  uint8_t tailLength_ = 0;
  uintptr_t stackTop_ = 0;
  // The bytes of stack this process may have below stackTop_, less what the
  // host itself needs below the program's check, read once at start: the
  // limit does not change while the grader runs. 0 for no limit.
  uint64_t stackRoom_ = 0;
  OwnFile ownFiles_[OwnFileCapacity];
  // The file-size limit, read at the first write that needs it; 0 while
  // unknown, UINT64_MAX for none.
  uint64_t fileSizeLimit_ = 0;
  // The name that the last Open looked for, as spelled and ignoring case,
  // and did not find, and the current directory that the search listed,
  // kept open for the creation of that name; -1 when none is kept.
  char missingName_[256] = {};
  int keptDirectory_ = -1;
  bool fileSystemsByPath_ = false;

  void DropKeptDirectory();
  uint16_t OpenNamed(const char* name, int flags, int& fd);
  uint16_t WriteWhole(OwnFile& file, const uint8_t* bytes, uint16_t count, uint16_t& written);
};

}  // namespace ruv
