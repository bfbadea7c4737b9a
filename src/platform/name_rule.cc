// The case-insensitive name rule, shared by every program that looks for a
// file the way the grader does.
#include "platform/name_rule.h"

#include <cstring>

namespace ruv {
namespace {

unsigned char UpperAscii(char c) {
  const auto x = static_cast<unsigned char>(c);
  return x >= 'a' && x <= 'z' ? static_cast<unsigned char>(x - 'a' + 'A') : x;
}

}  // namespace

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char x = UpperAscii(*a);
    if (x != UpperAscii(*b)) return false;
    if (x == 0) return true;
  }
}

bool PrefersName(const char* candidate, const char* best) {
  return std::strcmp(candidate, best) < 0;
}

}  // namespace ruv
