// The grader's host on Linux and other POSIX systems.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace ruv {

class PosixPlatform final : public Platform {
 public:
  // Forms the command tail from argv[1..], makes sure descriptors 0 to 2 are
  // open, and keeps SIGPIPE and SIGXFSZ from ending the process.
  PosixPlatform(int argc, char** argv);

  CommandTail GetCommandTail() override;
  [[noreturn]] void Exit(uint8_t status) override;
  void WriteStandardChar(char c) override;
  void InstallHandlers(BreakRoutine onBreak, DivideFaultRoutine onDivideFault) override;
  void RestoreHandlers() override;
  uint32_t FreeStackBytes() override;

  uint16_t Open(const char* name, OpenAccess access, uint16_t& handle) override;
  uint16_t Exists(const char* name, bool& exists) override;
  uint16_t Create(const char* name, uint16_t& handle) override;
  uint16_t Read(uint16_t handle, uint8_t* bytes, uint16_t count, uint16_t& got) override;
  uint16_t Write(uint16_t handle, const uint8_t* bytes, uint16_t count, uint16_t& written) override;
  uint16_t Seek(uint16_t handle, int32_t offset, SeekOrigin origin, uint32_t& position) override;
  uint16_t Truncate(uint16_t handle) override;
  uint16_t IsCharacterDevice(uint16_t handle, bool& isDevice) override;
  bool IsRegularFile(uint16_t handle) override;
  uint16_t Close(uint16_t handle) override;

 private:
  static constexpr uint8_t TailCapacity = 127;

  char tail_[TailCapacity];
  uint8_t tailLength_ = 0;
  uintptr_t stackTop_ = 0;
  // Descriptors below 64 opened read-only on a regular file, one bit each.
  uint64_t regularFiles_ = 0;
};

// The MS-DOS error number for a host errno value; every value not in the
// table gives 31 (general failure).
uint16_t DosErrorOf(int hostError);

}  // namespace ruv
