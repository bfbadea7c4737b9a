// Reading a text through the number reader on the in-memory host.
#include "reader_probe.h"

#include <cstdio>
#include <cstdlib>

#include "support/fake_world.h"
#include "textio/pending_io.h"
#include "textio/text_file.h"
#include "textio/text_read.h"

namespace ruv::fuzz {

ReaderOutcome ReadThrough(const std::string& bytes, const std::vector<uint16_t>& cuts,
                          uint16_t piece) {
  FakePlatform fake;
  fake.files["in.txt"].bytes = bytes;
  fake.readPieces = cuts;
  fake.readPiece = piece;
  UseHost(fake);
  // The pending code is shared state, so it is cleared before the open; a code left from an
  // earlier read would otherwise be recorded as this one's.
  PendingIoError = 0;
  TextFile file{};
  BindTextFile(file, ShortString::Of("in.txt", 6));
  OpenForReading(file);
  ReaderOutcome out;
  out.value = ReadWholeNumber(file);
  // Code and unread bytes are taken before the skip, which moves the position on and runs with the
  // number's code still pending.
  out.code = PendingIoError;
  out.unread = testing::Unread(fake, file);
  SkipRestOfLine(file);
  out.codeAfterSkip = PendingIoError;
  out.unreadAfterSkip = testing::Unread(fake, file);
  PendingIoError = 0;
  return out;
}

void Finding(const std::string& what, const std::string& input) {
  std::fprintf(stderr, "finding: %s\ninput (%zu bytes):", what.c_str(), input.size());
  // Through a signed char, byte 0xff would widen to a negative int and print as ffffffff instead
  // of ff.
  for (unsigned char c : input) std::fprintf(stderr, " %02x", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace ruv::fuzz
