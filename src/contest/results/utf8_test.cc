#include "contest/results/utf8.h"

#include <gtest/gtest.h>

namespace ruv::contest {
namespace {

TEST(Utf8, MeasuresEachWellFormedCharacterAndNothingElse) {
  struct Case {
    std::string text;
    size_t length;
  } cases[] = {
      {"a", 1},
      {"\x7F", 1},
      {"\xC3\xBF", 2},          // U+00FF
      {"\xED\x9F\xBF", 3},      // U+D7FF, the last before the surrogates
      {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF
      {"\x80", 0},              // no lead byte
      {"\xC1\xBF", 0},          // overlong
      {"\xE0\x9F\xBF", 0},      // overlong
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
      {"\xE2\x82", 0},          // cut short
      {"\xE2\x41\x82", 0},      // broken
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8Length(c.text, 0), c.length) << c.text;
}

}  // namespace
}  // namespace ruv::contest
