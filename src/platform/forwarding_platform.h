// The base of a host that stands in front of another: every call goes on to
// the host behind it as it is, so that a host in front overrides only the
// calls it changes. A new call of the interface is forwarded here once.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace ruv {

class ForwardingPlatform : public Platform {
 public:
  explicit ForwardingPlatform(Platform& next) : next_(next) {}
  // Never copied: a host in front of another forwarding host would otherwise
  // take a copy of that host's base, and so pass by it, where it meant to
  // stand in front of it (the constructor then needs a Platform&).
  ForwardingPlatform(const ForwardingPlatform&) = delete;
  ForwardingPlatform& operator=(const ForwardingPlatform&) = delete;

  CommandTail GetCommandTail() override { return next_.GetCommandTail(); }
  [[noreturn]] void Exit(uint8_t status) override {
    next_.Exit(status);
    __builtin_unreachable();
  }
  void WriteStandardText(const char* text, uint16_t count) override {
    next_.WriteStandardText(text, count);
  }
  void InstallHandlers(BreakRoutine onBreak, DivideFaultRoutine onDivideFault) override {
    next_.InstallHandlers(onBreak, onDivideFault);
  }
  void RestoreHandlers() override { next_.RestoreHandlers(); }
  void HoldEndSignals() override { next_.HoldEndSignals(); }
  void ReleaseEndSignals(bool asBreaks) override { next_.ReleaseEndSignals(asBreaks); }
  uint32_t FreeStackBytes() override { return next_.FreeStackBytes(); }
  uint16_t Open(const char* name, OpenAccess access, uint16_t& handle) override {
    return next_.Open(name, access, handle);
  }
  uint16_t Exists(const char* name, bool& exists) override { return next_.Exists(name, exists); }
  uint16_t CreateNew(const char* name, uint16_t& handle) override {
    return next_.CreateNew(name, handle);
  }
  uint16_t Read(uint16_t handle, uint8_t* bytes, uint16_t count, uint16_t& got) override {
    return next_.Read(handle, bytes, count, got);
  }
  uint16_t Write(uint16_t handle, const uint8_t* bytes, uint16_t count,
                 uint16_t& written) override {
    return next_.Write(handle, bytes, count, written);
  }
  uint16_t Seek(uint16_t handle, int32_t offset, SeekOrigin origin, uint32_t& position) override {
    return next_.Seek(handle, offset, origin, position);
  }
  uint16_t Truncate(uint16_t handle) override { return next_.Truncate(handle); }
  uint16_t AppendAtEnd(uint16_t handle) override { return next_.AppendAtEnd(handle); }
  uint16_t IsStillNamed(uint16_t handle, const char* name, bool& named) override {
    return next_.IsStillNamed(handle, name, named);
  }
  uint16_t Lock(uint16_t handle) override { return next_.Lock(handle); }
  uint16_t Sync(uint16_t handle) override { return next_.Sync(handle); }
  uint16_t Identify(uint16_t handle, FileIdentity& identity) override {
    return next_.Identify(handle, identity);
  }
  uint16_t IsCharacterDevice(uint16_t handle, bool& isDevice) override {
    return next_.IsCharacterDevice(handle, isDevice);
  }
  bool IsRegularFile(uint16_t handle) override { return next_.IsRegularFile(handle); }
  uint16_t PassHole(uint16_t handle, bool& passed) override {
    return next_.PassHole(handle, passed);
  }
  uint16_t Close(uint16_t handle) override { return next_.Close(handle); }

 protected:
  ~ForwardingPlatform() = default;

  // The host behind this one.
  Platform& Next() const { return next_; }

 private:
  Platform& next_;
};

}  // namespace ruv
