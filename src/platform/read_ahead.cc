// The read-ahead: one fixed block for each file it serves, refilled from the
// host only when the program has taken every byte of it.
#include "platform/read_ahead.h"

#include <cstring>

namespace ruv {

ReadAheadPlatform::ReadAheadPlatform(Platform& host) : host_(host) {
  for (uint8_t i = 0; i < BlockCount; ++i) blocks_[i].bytes = storage_[i];
}

uint16_t ReadAheadPlatform::BufferedBytes(uint16_t handle) const {
  for (const Block& b : blocks_) {
    if (b.inUse && b.handle == handle) return static_cast<uint16_t>(b.end - b.pos);
  }
  return 0;
}

ReadAheadPlatform::Block* ReadAheadPlatform::BlockOf(uint16_t handle) {
  for (Block& b : blocks_) {
    if (b.inUse && b.handle == handle) return &b;
  }
  return nullptr;
}

void ReadAheadPlatform::Forget(uint16_t handle) {
  if (Block* b = BlockOf(handle)) b->inUse = false;
}

uint16_t ReadAheadPlatform::GiveBack(uint16_t handle) {
  Block* b = BlockOf(handle);
  if (b == nullptr || b->pos == b->end) return 0;
  uint32_t position = 0;
  const int32_t unread = b->end - b->pos;
  const uint16_t code = host_.Seek(handle, -unread, SeekOrigin::Current, position);
  if (code != 0) return code;
  b->pos = 0;
  b->end = 0;
  return 0;
}

CommandTail ReadAheadPlatform::GetCommandTail() { return host_.GetCommandTail(); }

void ReadAheadPlatform::Exit(uint8_t status) {
  host_.Exit(status);
  __builtin_unreachable();
}

void ReadAheadPlatform::WriteStandardText(const char* text, uint16_t count) {
  host_.WriteStandardText(text, count);
}

void ReadAheadPlatform::InstallHandlers(BreakRoutine onBreak, DivideFaultRoutine onDivideFault) {
  host_.InstallHandlers(onBreak, onDivideFault);
}

void ReadAheadPlatform::RestoreHandlers() { host_.RestoreHandlers(); }

uint32_t ReadAheadPlatform::FreeStackBytes() { return host_.FreeStackBytes(); }

void ReadAheadPlatform::Serve(uint16_t handle) {
  Forget(handle);
  for (Block& b : blocks_) {
    if (b.inUse) continue;
    b.inUse = true;
    b.readOnce = false;
    b.handle = handle;
    b.pos = 0;
    b.end = 0;
    return;
  }
}

uint16_t ReadAheadPlatform::Open(const char* name, OpenAccess access, uint16_t& handle) {
  const uint16_t code = host_.Open(name, access, handle);
  if (code != 0) return code;
  // A handle the host has reused may still hold a block.
  if (access != OpenAccess::ReadWrite && host_.IsRegularFile(handle)) {
    Serve(handle);
  } else {
    Forget(handle);
  }
  return 0;
}

uint16_t ReadAheadPlatform::Exists(const char* name, bool& exists) {
  return host_.Exists(name, exists);
}

uint16_t ReadAheadPlatform::CreateNew(const char* name, uint16_t& handle) {
  const uint16_t code = host_.CreateNew(name, handle);
  if (code == 0) Forget(handle);
  return code;
}

uint16_t ReadAheadPlatform::Read(uint16_t handle, uint8_t* bytes, uint16_t count, uint16_t& got) {
  Block* b = BlockOf(handle);
  if (b == nullptr || !b->readOnce) {
    if (b != nullptr) b->readOnce = true;
    return host_.Read(handle, bytes, count, got);
  }
  got = 0;
  if (b->pos == b->end) {
    uint16_t filled = 0;
    const uint16_t code = host_.Read(handle, b->bytes, BlockSize, filled);
    b->pos = 0;
    b->end = code == 0 ? (filled < BlockSize ? filled : BlockSize) : 0;
    if (code != 0) return code;
  }
  const uint16_t unread = static_cast<uint16_t>(b->end - b->pos);
  const uint16_t n = count < unread ? count : unread;
  std::memcpy(bytes, b->bytes + b->pos, n);
  b->pos = static_cast<uint16_t>(b->pos + n);
  got = n;
  return 0;
}

uint16_t ReadAheadPlatform::Write(uint16_t handle, const uint8_t* bytes, uint16_t count,
                                  uint16_t& written) {
  written = 0;
  if (const uint16_t code = GiveBack(handle)) return code;
  return host_.Write(handle, bytes, count, written);
}

uint16_t ReadAheadPlatform::Seek(uint16_t handle, int32_t offset, SeekOrigin origin,
                                 uint32_t& position) {
  if (const uint16_t code = GiveBack(handle)) return code;
  return host_.Seek(handle, offset, origin, position);
}

uint16_t ReadAheadPlatform::Truncate(uint16_t handle) {
  if (const uint16_t code = GiveBack(handle)) return code;
  return host_.Truncate(handle);
}

uint16_t ReadAheadPlatform::Lock(uint16_t handle) { return host_.Lock(handle); }

uint16_t ReadAheadPlatform::Sync(uint16_t handle) { return host_.Sync(handle); }

uint16_t ReadAheadPlatform::Identify(uint16_t handle, FileIdentity& identity) {
  return host_.Identify(handle, identity);
}

uint16_t ReadAheadPlatform::IsCharacterDevice(uint16_t handle, bool& isDevice) {
  return host_.IsCharacterDevice(handle, isDevice);
}

bool ReadAheadPlatform::IsRegularFile(uint16_t handle) { return host_.IsRegularFile(handle); }

uint16_t ReadAheadPlatform::Close(uint16_t handle) {
  const uint16_t code = host_.Close(handle);
  // A handle whose close failed may still be read.
  if (code == 0) Forget(handle);
  return code;
}

}  // namespace ruv
