// The fixture of tests that run pieces of the program on the in-memory
// host.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/fake_world.h"
#include "textio/pending_io.h"

namespace ruv::testing {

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

  // What of the file is still unread.
  std::string Unread() const {
    return testing::Unread(fake, file, viaReadAhead ? &readAhead : nullptr);
  }

  FakePlatform fake;
  ReadAheadPlatform readAhead{fake};
  bool viaReadAhead = false;
  TextFile file{};
};

}  // namespace ruv::testing
