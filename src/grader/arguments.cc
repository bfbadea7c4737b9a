// Splitting the command tail into words.
#include "grader/arguments.h"

#include "platform/platform.h"

namespace ruv {

// Rescans the tail from its start on each call, counting words until the n-th or the end.
ShortString GetArgument(uint8_t n) {
  const CommandTail tail = Host().GetCommandTail();
  // Without the cast, a byte such as 0xC8 would be negative where char is signed, and split words.
  const auto separates = [&](uint16_t i) { return static_cast<uint8_t>(tail.chars[i]) <= ' '; };
  uint16_t i = 0;
  for (uint8_t word = 1;; ++word) {
    while (i < tail.length && separates(i)) ++i;
    if (i == tail.length) return ShortString{};
    const uint16_t start = i;
    while (i < tail.length && !separates(i)) ++i;
    if (word == n) return ShortString::Of(tail.chars + start, i - start);
  }
}

}  // namespace ruv
