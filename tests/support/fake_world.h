// Shared fixtures for tests that run on the in-memory host.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/fake_platform.h"
#include "platform/read_ahead.h"
#include "textio/pending_io.h"
#include "textio/short_string.h"
#include "textio/text_file.h"

namespace ruv::testing {

inline ShortString Text(const std::string& s) { return ShortString::Of(s.data(), s.size()); }

inline std::string AsString(const ShortString& s) { return std::string(s.chars, s.length); }

// A fresh fake host in use, with no code pending, for each test.
class FakeHostTest : public ::testing::Test {
 protected:
  FakeHostTest() {
    UseHost(fake);
    PendingIoError = 0;
  }
  ~FakeHostTest() override { PendingIoError = 0; }

  // From here on the program reaches the fake through the read-ahead.
  void ReadThroughReadAhead() {
    UseHost(readAhead);
    viaReadAhead = true;
  }

  // Binds a zeroed record to name.
  TextFile& Bound(const std::string& name) {
    file = {};
    BindTextFile(file, Text(name));
    return file;
  }

  // A file of the given bytes, opened for reading.
  TextFile& Reading(const std::string& bytes, uint16_t piece = 0xFFFF) {
    fake.files["in.txt"].bytes = bytes;
    fake.readPiece = piece;
    OpenForReading(Bound("in.txt"));
    return file;
  }

  // What of the file is still unread: the buffer's rest and what the host
  // has not yet delivered.
  std::string Unread() const {
    std::string rest(reinterpret_cast<const char*>(file.buffer + file.bufferPos),
                     file.bufferEnd - file.bufferPos);
    const std::string& bytes = fake.files.at("in.txt").bytes;
    const uint32_t ahead = viaReadAhead ? readAhead.BufferedBytes(file.handle) : 0;
    const uint32_t position = fake.PositionOf(file.handle) - ahead;
    return rest + bytes.substr(std::min<size_t>(position, bytes.size()));
  }

  FakePlatform fake;
  ReadAheadPlatform readAhead{fake};
  bool viaReadAhead = false;
  TextFile file{};
};

// Runs the whole grader on the host, or through a host in front of it, and
// gives its exit status.
int RunGrader(FakePlatform& host);
int RunGrader(FakePlatform& host, Platform& front);

}  // namespace ruv::testing
