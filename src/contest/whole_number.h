// The one reader of the whole numbers that the runner meets: its options'
// values, the score lines that the grader appends, the fields of its log.
#pragma once

#include <string_view>

namespace ruv::contest {

// Reads text that is 1 to 9 decimal digits and nothing else (so that it
// always fits an int); false for any other text.
inline bool ReadWholeNumber(std::string_view text, int* value) {
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

}  // namespace ruv::contest
