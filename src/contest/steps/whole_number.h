// The one reader of the whole numbers that the runner meets: its options'
// values, the score lines that the grader appends, the fields of its log.
#pragma once

#include <cstddef>
#include <string_view>

namespace ruv::contest {

// Reads text that is 1 to maxDigits decimal digits (at most 18) and nothing
// else; false for any other text.
inline bool ReadWholeNumber(std::string_view text, long long* value, size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits || maxDigits > 18) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

// Reads text that is 1 to 9 decimal digits and nothing else, so that it
// always fits an int.
inline bool ReadWholeNumber(std::string_view text, int* value) {
  long long v = 0;
  if (!ReadWholeNumber(text, &v, 9)) return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace ruv::contest
