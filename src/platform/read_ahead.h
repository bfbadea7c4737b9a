// Reading ahead, in large blocks, from the regular files the program opens
// for reading, so that its 128-byte refills cost no call on the system.
//
// The read-ahead sits between the program and its host. It serves a handle
// only when the program opened it itself, read-only, and the host says it is
// a regular file: never the standard handles or an inherited one, whose
// position other programs can see, and never a file opened for writing.
// Every other call goes to the host as it is (ForwardingPlatform).
//
// The first read of a file goes to the host as it is: a file that fits in
// one refill, as an answer usually does, costs no block and no copy.
//
// The program sees exactly the bytes, the ends of file and the failures of
// its own reads: a block is refilled only when it is empty, so the bytes read
// before a failure are all delivered first and the failure comes at the same
// byte; a short refill is not the end of the file, and the host is asked
// again after an end of file as it would have been.
#pragma once

#include <cstdint>

#include "platform/forwarding_platform.h"
#include "platform/platform.h"

namespace ruv {

class ReadAheadPlatform final : public ForwardingPlatform {
 public:
  // A block stays in the processor's second-level cache, and its size is a
  // count that one read can ask for.
  static constexpr uint16_t BlockSize = 32768;
  // The grader holds two files open for reading at once: the reference
  // answer and the contestant's. Any further one is read directly.
  static constexpr uint8_t BlockCount = 2;

  explicit ReadAheadPlatform(Platform& host);

  // The bytes read ahead from the handle and not yet handed on.
  uint16_t BufferedBytes(uint16_t handle) const;

  // Reads ahead from a handle that the program did not open itself, such as
  // standard input, when a block is free. Only for a program that gives the
  // handle to no one after it: the bytes read ahead are gone from the
  // handle's position. The grader never does this.
  void Serve(uint16_t handle);

  // The calls the read-ahead changes; every other goes to the host.
  uint16_t Open(const char* name, OpenAccess access, uint16_t& handle) override;
  uint16_t CreateNew(const char* name, uint16_t& handle) override;
  uint16_t Read(uint16_t handle, uint8_t* bytes, uint16_t count, uint16_t& got) override;
  uint16_t Write(uint16_t handle, const uint8_t* bytes, uint16_t count, uint16_t& written) override;
  uint16_t Seek(uint16_t handle, int32_t offset, SeekOrigin origin, uint32_t& position) override;
  uint16_t Truncate(uint16_t handle) override;
  // A hole that begins at the program's position: the rest of the block,
  // when it is all NUL bytes, and then a hole of the host's at the block's
  // end. Never a call on the host while a byte other than NUL is unread.
  uint16_t PassHole(uint16_t handle, bool& passed) override;
  uint16_t Close(uint16_t handle) override;

 private:
  struct Block {
    bool inUse = false;
    bool readOnce = false;
    uint16_t handle = 0;
    uint16_t pos = 0;
    uint16_t end = 0;
    // Where the NUL bytes that end the block begin: end when the last is
    // another byte.
    uint16_t zerosFrom = 0;
    uint8_t* bytes = nullptr;
  };

  Block* BlockOf(uint16_t handle);
  // Frees a block that a handle the host has reused still holds.
  void Forget(uint16_t handle);
  // Moves the host's position back to the first byte of the handle's block
  // not handed on and empties the block, so that a call other than a read
  // sees the position the program expects. Returns the failed seek's code.
  uint16_t GiveBack(uint16_t handle);

  // Never initialised, so that a page of it is first touched by the host's
  // read: only bytes[pos..end) of a block are ever taken. It comes first so
  // that the few fields written at once share a page with what follows.
  alignas(64) uint8_t storage_[BlockCount][BlockSize];
  Block blocks_[BlockCount];
};

}  // namespace ruv
