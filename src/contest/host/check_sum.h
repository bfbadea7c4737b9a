// The runner's check sums: 64-bit FNV-1a, fed a piece at a time, for the
// log's sums of the contest and the grader and the hosts' sums of what a
// copy reads. No secret to keep, only a change to notice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace ruv::contest {

class RunningSum {
 public:
  void Add(std::string_view bytes) {
    for (const char c : bytes) {
      value_ ^= static_cast<unsigned char>(c);
      value_ *= 1099511628211ull;
    }
  }
  // A number in decimal and a ';' after it.
  void AddNumber(long long n) { Add(std::to_string(n) + ";"); }
  // The sum as 16 hexadecimal digits.
  std::string Hex() const {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(value_));
    return hex;
  }

 private:
  uint64_t value_ = 14695981039346656037ull;
};

}  // namespace ruv::contest
