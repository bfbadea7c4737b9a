// A host for the microbenchmarks: one read-only file served from memory in
// reads of a chosen size, and writes that go nowhere. Nothing is logged, so
// what is timed is the program's own work.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace ruv::bench {

// Handles are not told apart when reading or writing, and all opens share one position, so the
// host suits one reader at a time.
class MemoryHost final : public Platform {
 public:
  static constexpr uint16_t FileHandle = 5;
  static constexpr uint16_t SinkHandle = 6;

  // Set this before Open. Read subtracts position from its size in unsigned arithmetic, so
  // position must never exceed the size.
  std::string bytes;
  // Reads return at most this many bytes at a time.
  uint16_t readPiece = 0xFFFF;
  // Moved on by Read alone and put back to 0 by Open; the benchmarks compare it with bytes.size()
  // to see that everything was served.
  size_t position = 0;

  CommandTail GetCommandTail() override { return {"", 0}; }
  [[noreturn]] void Exit(uint8_t status) override { std::exit(status); }
  void WriteStandardText(const char*, uint16_t) override {}
  void InstallHandlers(BreakRoutine, DivideFaultRoutine) override {}
  void RestoreHandlers() override {}
  void HoldEndSignals() override {}
  void ReleaseEndSignals(bool) override {}
  // The largest value, so no minimum that a caller compares it with can exceed it.
  uint32_t FreeStackBytes() override { return UINT32_MAX; }
  // Any name opens the same bytes, and reopening rewinds them, so each pass can read the whole
  // text again.
  uint16_t Open(const char*, OpenAccess, uint16_t& handle) override {
    handle = FileHandle;
    position = 0;
    return 0;
  }
  uint16_t Exists(const char*, bool& exists) override {
    exists = true;
    return 0;
  }
  uint16_t CreateNew(const char*, uint16_t& handle) override {
    handle = SinkHandle;
    return 0;
  }
  uint16_t Read(uint16_t, uint8_t* out, uint16_t count, uint16_t& got) override {
    // With 300 bytes and a count of 128, successive reads give 128, 128, 44 and then 0, the end of
    // the file. The count bounds n, so the cast below loses nothing.
    const size_t n = std::min({size_t{count}, size_t{readPiece}, bytes.size() - position});
    std::memcpy(out, bytes.data() + position, n);
    position += n;
    got = static_cast<uint16_t>(n);
    return 0;
  }
  uint16_t Write(uint16_t, const uint8_t*, uint16_t count, uint16_t& written) override {
    // Reports the full count, so no caller sees a short write.
    written = count;
    return 0;
  }
  uint16_t Seek(uint16_t, int32_t, SeekOrigin, uint32_t& at) override {
    at = 0;
    return 0;
  }
  uint16_t Truncate(uint16_t) override { return 0; }
  uint16_t AppendAtEnd(uint16_t) override { return 0; }
  uint16_t IsStillNamed(uint16_t, const char*, bool& named) override {
    named = true;
    return 0;
  }
  uint16_t Lock(uint16_t) override { return 0; }
  uint16_t Sync(uint16_t) override { return 0; }
  uint16_t Identify(uint16_t handle, FileIdentity& identity) override {
    // Carrying the handle keeps the identities of the served file (5) and the sink (6) different.
    identity = {true, 0, handle};
    return 0;
  }
  uint16_t IsCharacterDevice(uint16_t, bool& isDevice) override {
    isDevice = false;
    return 0;
  }
  bool IsRegularFile(uint16_t) override { return false; }
  uint16_t PassHole(uint16_t, bool& passed) override {
    passed = false;
    return 0;
  }
  uint16_t Close(uint16_t) override { return 0; }
};

}  // namespace ruv::bench
