// Fuzz target: the number reader over arbitrary bytes, cut into refills at
// arbitrary places. Every cut must give the same value, code and position.
//
// Input: one byte n (up to 8 cuts are taken from it), n cut sizes of one byte
// each, then the file's bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "reader_probe.h"
#include "textio/pending_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ruv::fuzz;
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (size == 0) return 0;
  const size_t count = data[0] % 9;
  if (size < 1 + count) return 0;
  std::vector<uint16_t> cuts;
  for (size_t i = 0; i < count; ++i) cuts.push_back(static_cast<uint16_t>(data[1 + i] % 130 + 1));
  const std::string bytes = input.substr(1 + count);

  const ReaderOutcome whole = ReadThrough(bytes, {}, 0xFFFF);
  if (whole.code != 0 && whole.code != ruv::IoBadNumber) Finding("an unexpected code", input);
  if (whole.code != 0 && whole.value != 0) Finding("a value with a code", input);
  if (ReadThrough(bytes, cuts, 0xFFFF) != whole) Finding("the cuts changed the outcome", input);
  if (ReadThrough(bytes, cuts, 1) != whole) Finding("one byte a read changed the outcome", input);
  return 0;
}
