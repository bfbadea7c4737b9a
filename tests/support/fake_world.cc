// Running the program on the in-memory host.
#include "support/fake_world.h"

#include <algorithm>

#include "grader/grading_run.h"
#include "textio/pending_io.h"

namespace ruv::testing {

// Works out what a reader has yet to consume, from its buffer and the host's bytes, and starts the
// grader with no error code left pending.
std::string Unread(const FakePlatform& host, const TextFile& file,
                   const ReadAheadPlatform* readAhead) {
  std::string rest(reinterpret_cast<const char*>(file.buffer + file.bufferPos),
                   file.bufferEnd - file.bufferPos);
  const std::string& bytes = host.files.at(file.name).bytes;
  const uint32_t ahead = readAhead != nullptr ? readAhead->BufferedBytes(file.handle) : 0;
  // With the handle at 100 and 30 bytes held ahead, the unread part starts at 70.
  const uint32_t position = host.PositionOf(file.handle) - ahead;
  return rest + bytes.substr(std::min<size_t>(position, bytes.size()));
}

int RunGrader(FakePlatform& host) { return RunGrader(host, host); }

int RunGrader(FakePlatform& host, Platform& front) {
  PendingIoError = 0;
  return host.Run([] { RunGrading(); }, front);
}

}  // namespace ruv::testing
