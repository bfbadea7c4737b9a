// An in-memory host for tests: files as bytes, a log of every call on the
// system, and planned faults, every one of them decided at one gate. Free
// of any test framework, so that the fuzz targets use it too.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace ruv {

class FakePlatform final : public Platform {
 public:
  struct File {
    std::string bytes;
    bool readOnly = false;
    bool directory = false;
    bool device = false;
    // The file it is, as Identify tells: its own name when empty, another
    // file's name for a link to that file.
    std::string sameAs = {};
    // A symbolic link: an open for writing refuses it with 5.
    bool link = false;
    // The holes of a sparse file, as [from, to) ranges of its bytes (which
    // are NUL there): PassHole passes from anywhere in one to its end.
    std::vector<std::pair<uint32_t, uint32_t>> holes = {};
  };

  enum class Op : uint8_t {
    Open,
    Exists,
    CreateNew,
    Read,
    Write,
    Seek,
    Truncate,
    AppendAtEnd,
    StillNamed,
    Lock,
    Sync,
    Identify,
    DeviceQuery,
    Close,
    StandardText,
    PassHole,
  };

  struct Call {
    Op op;
    std::string name;  // the file the call is about, "" for handles 0 and 1
    uint16_t handle;
    int64_t amount;  // bytes asked to read or write, or the seek offset
    uint16_t result;
    uint32_t position = 0;  // of the handle's file when the call came
  };

  // The planned fault: call number `at` (counted from 1) fails with `code`,
  // the MS-DOS number a host gives (a drive not ready, for instance, is 152,
  // as the Win32 host's table makes it); with `fromThenOn` every later call
  // fails too.
  struct Fault {
    uint32_t at = 0;
    uint16_t code = 0;
    bool fromThenOn = false;
  };

  // The world.
  std::map<std::string, File> files;
  std::string standardInput;
  std::string standardOutput;  // everything written to handle 1
  std::string standardError;   // and to handle 2
  bool standardInputIsDevice = false;
  bool standardOutputIsDevice = false;
  // The command tail, of which the host gives `commandTailLength` bytes when
  // that is set, else all; 127 at the most, as every host gives.
  std::string commandTail;
  std::optional<uint8_t> commandTailLength;
  uint32_t freeStack = 16384;
  // Reads return at most this many bytes at a time.
  uint16_t readPiece = 0xFFFF;
  // The n-th read returns at most readPieces[n - 1] bytes, while there are
  // that many entries; readPiece holds after them.
  std::vector<uint16_t> readPieces;

  // Planned faults.
  Fault fault;
  // Write call number `shortWriteAt` writes at most `shortWriteBytes`.
  uint32_t shortWriteAt = 0;
  uint16_t shortWriteBytes = 0;
  // Reads of this file deliver its first `readFailAfter` bytes, then fail.
  std::string readFailName;
  uint32_t readFailAfter = 0;
  uint16_t readFailCode = 0;
  // A break (the break key) is noticed at this call, and with
  // `breaksFromThenOn` at every later one too: a flood of breaks.
  uint32_t breakAt = 0;
  bool breaksFromThenOn = false;
  // Another signal that ends the process (SIGTERM, SIGALRM and their
  // kin) comes at this call, and with `endSignalsFromThenOn` at every later
  // one too. Unless it is held, it ends the process there, as the system
  // does (exitStatus KilledStatus), or, once the held signals were let in
  // as breaks, it goes to the break routine.
  uint32_t endSignalAt = 0;
  bool endSignalsFromThenOn = false;
  // The process was started with the end signals blocked: none of them
  // ever comes in, and the end of the process drops them.
  bool endSignalsBlockedAtStart = false;
  static constexpr int KilledStatus = 128 + 15;
  // The end signals held (HoldEndSignals): a break or another end signal
  // planned meanwhile waits for their release.
  bool endSignalsHeld = false;
  bool breakHeld = false;
  bool endSignalHeld = false;
  // Let in as breaks (ReleaseEndSignals(true)) until the handlers go.
  bool endSignalsAsBreaks = false;
  // Before call number `appearAt` is carried out, the file `appearing`
  // comes into being with these bytes, as if another program made it.
  uint32_t appearAt = 0;
  std::string appearing;
  std::string appearingBytes;

  // Before call number `vanishAt` is carried out, the file `vanishing` is
  // gone, as if another program had taken it away.
  uint32_t vanishAt = 0;
  std::string vanishing;

  // The first `replacedChecks` checks of a name after its lock find another
  // file under it, as if another program had put one in its place.
  uint32_t replacedChecks = 0;

  // What happened.
  std::vector<Call> calls;
  int exitStatus = -1;

  // Makes this, or a host in front of it, the host and runs the program
  // until it ends the process; returns its exit status.
  int Run(void (*program)());
  int Run(void (*program)(), Platform& front);

  uint32_t CallCount() const { return static_cast<uint32_t>(calls.size()); }
  // The bytes of the named file, none when there is no such file. Checks
  // use this, never files[name], which would make the file it looks at.
  std::optional<std::string> BytesOf(const std::string& name) const {
    const auto file = files.find(name);
    if (file == files.end()) return std::nullopt;
    return file->second.bytes;
  }
  // The file position of an open handle.
  uint32_t PositionOf(uint16_t handle) const { return handles_.at(handle).position; }
  // Calls of one kind in the log.
  size_t CountOf(Op op) const;
  static const char* NameOf(Op op);
  // The log, one call a line, for failure messages.
  std::string Log() const;

  CommandTail GetCommandTail() override;
  [[noreturn]] void Exit(uint8_t status) override;
  void WriteStandardText(const char* text, uint16_t count) override;
  void InstallHandlers(BreakRoutine onBreak, DivideFaultRoutine onDivideFault) override;
  void RestoreHandlers() override;
  // Neither logged nor ever failing.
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
  // Known from the open, so neither logged nor ever failing.
  bool IsRegularFile(uint16_t handle) override;
  uint16_t PassHole(uint16_t handle, bool& passed) override;
  uint16_t Close(uint16_t handle) override;

  BreakRoutine breakRoutine = nullptr;
  DivideFaultRoutine divideFaultRoutine = nullptr;
  bool handlersInstalled = false;

 private:
  struct OpenHandle {
    std::string name;
    uint32_t position = 0;
    bool writable = false;
    bool append = false;  // writes go at the end of the file as it is then
  };

  // What the gate decided for a call: the code it fails with, else the most
  // bytes it may move.
  struct Decision {
    uint16_t code = 0;
    uint32_t most = UINT32_MAX;
  };

  // The one gate of every call: logs it, makes the planned file appear,
  // notices the planned break, and decides every planned fault. The break
  // routine ends the run by a long jump out of the gate and the call, so
  // neither keeps an object with a destructor alive across it: names are
  // passed as C strings and looked up only after the gate.
  Decision Gate(Op op, const char* name, uint16_t handle, int64_t amount);
  uint16_t Finish(uint16_t code);
  // An end signal that is let in: to the break routine, or the end.
  void TakeEndSignal();
  // The name of an open handle, "" for a standard or unknown one.
  const char* NameOfHandle(uint16_t handle) const;

  std::map<uint16_t, OpenHandle> handles_;
  uint16_t nextHandle_ = 5;
  size_t standardInputPos_ = 0;
  size_t readsDone_ = 0;
  std::jmp_buf exitJump_;
  bool running_ = false;
};

}  // namespace ruv
