/*
 * Checks the two conversions against fixed pairs of byte strings and wide strings. Well-formed
 * names and a lone surrogate must survive the way there and back; broken bytes are converted one
 * way only, since U+FFFD no longer tells which byte it replaced.
 */
#include "contest/host/wide_names.h"

#include <gtest/gtest.h>

#include "contest/results/utf8.h"

namespace ruv::contest {
namespace {

TEST(WideNames, RomanianLettersGoThereAndBack) {
  // Mihăilă, Ștefan (S with comma below), Cîmpina, and a letter beyond the
  // first 65,536 (a pair of surrogates).
  const std::string names[] = {"Mih\xC4\x83il\xC4\x83", "\xC8\x98tefan", "C\xC3\xAEmpina",
                               "\xF0\x9D\x90\x80", "Ana"};
  // The pair is spelt as two units, because where wchar_t has 32 bits a literal of that letter
  // would hold just one.
  const std::wstring wide[] = {L"Mih\u0103il\u0103", L"\u0218tefan", L"C\u00eempina",
                               std::wstring{wchar_t(0xD835), wchar_t(0xDC00)}, L"Ana"};
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(WideOfUtf8(names[i]), wide[i]) << names[i];
    EXPECT_EQ(Utf8OfWide(wide[i]), names[i]) << names[i];
    EXPECT_TRUE(IsWellFormedUtf8(names[i])) << names[i];
  }
}

TEST(WideNames, LoneSurrogateKeptAndNotWellFormed) {
  const std::wstring lone{L'a', wchar_t(0xD800), L'b'};
  const std::string bytes = Utf8OfWide(lone);
  // The literal is split because b is a hex digit, which the escape \x80 would otherwise take in.
  EXPECT_EQ(bytes,
            "a\xED\xA0\x80"
            "b");
  EXPECT_EQ(WideOfUtf8(bytes), lone);
  EXPECT_FALSE(IsWellFormedUtf8(bytes));
}

TEST(WideNames, BrokenBytesBecomeReplacementCharacters) {
  // In the last case 0xC4 wants a continuation byte and 0x41 is none, so 0xC4 alone is replaced
  // and the A is kept.
  struct Case {
    std::string bytes;
    std::wstring wide;
  } cases[] = {
      {"\xC4", L"\uFFFD"},                                // cut short
      {"a\x80z", L"a\uFFFDz"},                            // no lead byte
      {"\xC0\xAF", L"\uFFFD\uFFFD"},                      // overlong '/'
      {"\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},            // overlong again
      {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xC4\x41", L"\uFFFDA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideOfUtf8(c.bytes), c.wide);
    EXPECT_FALSE(IsWellFormedUtf8(c.bytes));
  }
}

}  // namespace
}  // namespace ruv::contest
