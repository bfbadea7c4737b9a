// What the fuzz targets share: reading a text through the number reader on
// the in-memory host, and stopping the fuzzer on a finding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruv::fuzz {

// What ReadWholeNumber, then SkipRestOfLine, did with a file.
struct ReaderOutcome {
  int32_t value = 0;
  uint16_t code = 0;   // pending after the number
  std::string unread;  // after the number
  uint16_t codeAfterSkip = 0;
  std::string unreadAfterSkip;

  bool operator==(const ReaderOutcome&) const = default;
};

// Reads bytes as a file whose successive reads return at most cuts[0],
// cuts[1], ... bytes, then at most piece bytes each.
ReaderOutcome ReadThrough(const std::string& bytes, const std::vector<uint16_t>& cuts,
                          uint16_t piece);

// Prints what went wrong and the input, and aborts so the fuzzer keeps the
// input as a finding.
[[noreturn]] void Finding(const std::string& what, const std::string& input);

}  // namespace ruv::fuzz
