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

// The decoder takes a lone surrogate's three bytes as its code point, as
// names from Windows may hold them; well-formed text holds none.
TEST(Utf8, DecodesEachSequenceAndTellsWellFormedText) {
  struct Case {
    std::string bytes;
    bool decoded;
    unsigned long c;
    size_t next;
    bool wellFormed;
  } cases[] = {
      {"A", true, 0x41, 1, true},
      {"\xC4\x83", true, 0x103, 2, true},
      {"\xE2\x82\xAC", true, 0x20AC, 3, true},
      {"\xF0\x9D\x90\x80", true, 0x1D400, 4, true},
      {"\xED\xA0\x80", true, 0xD800, 3, false},  // a lone surrogate
      {"\xC0\xAF", false, 0, 1, false},          // overlong
      {"\xF4\x90\x80\x80", false, 0, 1, false},  // past U+10FFFF
      {"\xE2\x82", false, 0, 1, false},          // cut short
      {"\x80", false, 0, 1, false},              // no lead byte
  };
  for (const Case& c : cases) {
    size_t at = 0;
    unsigned long code = 0;
    EXPECT_EQ(NextCodePoint(c.bytes, &at, &code), c.decoded) << c.bytes;
    EXPECT_EQ(at, c.next) << c.bytes;
    if (c.decoded) {
      EXPECT_EQ(code, c.c) << c.bytes;
      std::string again;
      AppendUtf8(again, code);
      EXPECT_EQ(again, c.bytes.substr(0, c.next)) << c.bytes;
    }
  }
  for (const Case& c : cases) EXPECT_EQ(IsWellFormedUtf8(c.bytes), c.wellFormed) << c.bytes;
  EXPECT_TRUE(IsWellFormedUtf8(""));
  EXPECT_FALSE(IsWellFormedUtf8("ok\xED\xA0\x80"));
}

}  // namespace
}  // namespace ruv::contest
