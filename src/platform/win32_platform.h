// The grader's host on Windows.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace ruv {

class Win32Platform final : public Platform {
 public:
  // Takes the command tail from the process's command line and the standard
  // handles, and turns off the system's critical-error dialogs for the life
  // of the process.
  Win32Platform();

  CommandTail GetCommandTail() override;
  [[noreturn]] void Exit(uint8_t status) override;
  void WriteStandardText(const char* text, uint16_t count) override;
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
  // Tells of no hole: a sparse file is read through.
  uint16_t PassHole(uint16_t handle, bool& passed) override;
  uint16_t Close(uint16_t handle) override;

 private:
  // Handles 0 to 4 are the standard handles: input, output, error, and two
  // that this host does not have. Files the program opens get 5 and up, as
  // many as MS-DOS's 20 handles of a process leave.
  static constexpr uint16_t HandleCount = 20;
  struct OwnHandle {
    void* file = nullptr;  // the system's HANDLE; null for a free entry
    bool regular = false;  // opened for reading on a regular disk file
    bool locked = false;   // its whole file locked by this process
    bool append = false;   // each write goes at the end of the file as it is then
  };

  // The system's handle behind an MS-DOS handle, INVALID_HANDLE_VALUE for
  // none.
  void* HandleOf(uint16_t handle) const;
  // Opens name with the system's access and disposition and gives it the
  // lowest free handle, or fails with 4 when there is none.
  uint16_t OpenHandle(const char* name, uint32_t access, uint32_t disposition, uint16_t& handle);

  CommandTail tail_;
  OwnHandle handles_[HandleCount];
};

}  // namespace ruv
