// Helpers for running the program on the in-memory host, free of any test
// framework, so that the fuzz targets use them too.
#pragma once

#include <string>

#include "platform/read_ahead.h"
#include "support/fake_platform.h"
#include "textio/short_string.h"
#include "textio/text_file.h"

namespace ruv::testing {

inline ShortString Text(const std::string& s) { return ShortString::Of(s.data(), s.size()); }

inline std::string AsString(const ShortString& s) { return std::string(s.chars, s.length); }

// What of a file open for reading is still unread: the rest of its buffer
// and what the host has not yet delivered, less what a read-ahead in front
// of the host holds.
std::string Unread(const FakePlatform& host, const TextFile& file,
                   const ReadAheadPlatform* readAhead = nullptr);

// Runs the whole grader on the host, or through a host in front of it, and
// gives its exit status.
int RunGrader(FakePlatform& host);
int RunGrader(FakePlatform& host, Platform& front);

}  // namespace ruv::testing
