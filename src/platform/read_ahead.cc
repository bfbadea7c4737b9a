// The read-ahead: one fixed block for each file it serves, refilled from the
// host only when the program has taken every byte of it.
#include "platform/read_ahead.h"

#include <cstring>

namespace ruv {

// Ties each block to its own row of storage_ for the object's life; later calls change only the
// block's fields and the bytes in that row.
ReadAheadPlatform::ReadAheadPlatform(Platform& host) : ForwardingPlatform(host) {
  for (uint8_t i = 0; i < BlockCount; ++i) blocks_[i].bytes = storage_[i];
}

uint16_t ReadAheadPlatform::BufferedBytes(uint16_t handle) const {
  for (const Block& b : blocks_) {
    if (b.inUse && b.handle == handle) return static_cast<uint16_t>(b.end - b.pos);
  }
  return 0;
}

// A handle has at most one block, since Serve forgets the old one first, so the first match is the
// only one.
ReadAheadPlatform::Block* ReadAheadPlatform::BlockOf(uint16_t handle) {
  for (Block& b : blocks_) {
    if (b.inUse && b.handle == handle) return &b;
  }
  return nullptr;
}

void ReadAheadPlatform::Forget(uint16_t handle) {
  if (Block* b = BlockOf(handle)) b->inUse = false;
}

// With pos 128 and end 32768 this seeks the host by -32640. If the seek fails the block is left as
// it was, so its unread bytes can still be read.
uint16_t ReadAheadPlatform::GiveBack(uint16_t handle) {
  Block* b = BlockOf(handle);
  if (b == nullptr || b->pos == b->end) return 0;
  uint32_t position = 0;
  const int32_t unread = b->end - b->pos;
  const uint16_t code = Next().Seek(handle, -unread, SeekOrigin::Current, position);
  if (code != 0) return code;
  b->pos = 0;
  b->end = 0;
  return 0;
}

// When both blocks are taken by other handles this returns without a word, and reads of the handle
// go straight to the host.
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
  const uint16_t code = Next().Open(name, access, handle);
  if (code != 0) return code;
  // A handle the host has reused may still hold a block.
  if (access != OpenAccess::ReadWrite && Next().IsRegularFile(handle)) {
    Serve(handle);
  } else {
    Forget(handle);
  }
  return 0;
}

uint16_t ReadAheadPlatform::CreateNew(const char* name, uint16_t& handle) {
  const uint16_t code = Next().CreateNew(name, handle);
  if (code == 0) Forget(handle);
  return code;
}

uint16_t ReadAheadPlatform::Read(uint16_t handle, uint8_t* bytes, uint16_t count, uint16_t& got) {
  Block* b = BlockOf(handle);
  if (b == nullptr || !b->readOnce) {
    // Set before the host's answer is known, so a first read that fails also counts and the next
    // one fills the block.
    if (b != nullptr) b->readOnce = true;
    return Next().Read(handle, bytes, count, got);
  }
  got = 0;
  if (b->pos == b->end) {
    uint16_t filled = 0;
    const uint16_t code = Next().Read(handle, b->bytes, BlockSize, filled);
    b->pos = 0;
    // A failed refill leaves the block empty, so the next read asks the host again.
    b->end = code == 0 ? (filled < BlockSize ? filled : BlockSize) : 0;
    // Scans back over the trailing NUL bytes: 'A', 0, 0 gives 1, and a block of NUL bytes alone
    // gives 0.
    b->zerosFrom = b->end;
    while (b->zerosFrom != 0 && b->bytes[b->zerosFrom - 1] == 0) --b->zerosFrom;
    if (code != 0) return code;
  }
  const uint16_t unread = static_cast<uint16_t>(b->end - b->pos);
  // A request for 128 bytes with 100 unread gets 100; the host is not asked for the rest in the
  // same call.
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
  return Next().Write(handle, bytes, count, written);
}

uint16_t ReadAheadPlatform::Seek(uint16_t handle, int32_t offset, SeekOrigin origin,
                                 uint32_t& position) {
  // Needed for SeekOrigin::Current: with 128 bytes taken and the host at 32768, an offset of 10
  // must reach 138, not 32778.
  if (const uint16_t code = GiveBack(handle)) return code;
  return Next().Seek(handle, offset, origin, position);
}

uint16_t ReadAheadPlatform::Truncate(uint16_t handle) {
  if (const uint16_t code = GiveBack(handle)) return code;
  return Next().Truncate(handle);
}

uint16_t ReadAheadPlatform::PassHole(uint16_t handle, bool& passed) {
  passed = false;
  Block* b = BlockOf(handle);
  if (b != nullptr && b->pos != b->end) {
    // Bytes other than NUL are still ahead, so nothing is skipped and passed stays false.
    if (b->pos < b->zerosFrom) return 0;
    // The host's position is at the block's end, past these NUL bytes.
    b->pos = b->end;
    passed = true;
  }
  bool hole = false;
  const uint16_t code = Next().PassHole(handle, hole);
  // Stays true for NUL bytes dropped from the block even when the host's call fails, so passed can
  // be true beside a nonzero code.
  passed = passed || hole;
  return code;
}

uint16_t ReadAheadPlatform::Close(uint16_t handle) {
  const uint16_t code = Next().Close(handle);
  // A handle whose close failed may still be read.
  if (code == 0) Forget(handle);
  return code;
}

}  // namespace ruv
