#include "contest/results/shown_text.h"

#include <gtest/gtest.h>

namespace ruv::contest {
namespace {

// Every control character shown as its bytes in hexadecimal; every other
// byte kept, a UTF-8 character whole, whatever follows it.
TEST(ShownText, ShowsControlCharactersOfTextFromOutsideEscaped) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"Runtime error 106 at 0000:0113.", "Runtime error 106 at 0000:0113."},
      {"\x1b]0;X\a\x1b[2J", "\\x1B]0;X\\x07\\x1B[2J"},
      {std::string("a\0b\tc\rd\x7f", 8), "a\\x00b\\x09c\\x0Dd\\x7F"},
      // C1 controls as UTF-8 characters, and as lone bytes.
      {"\xc2\x80 \xc2\x9b \xc2\x9f \xc2\xa0", "\\xC2\\x80 \\xC2\\x9B \\xC2\\x9F \xc2\xa0"},
      {"\x9b[2J \x80", "\\x9B[2J \\x80"},
      // Letters of any length kept whole; bytes that are no UTF-8 but no
      // control either kept as they are.
      {"\xc4\x83 \xe2\x82\xac \xf0\x9f\x98\x80", "\xc4\x83 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xe9\xa0 \xe2\x82 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80",
       "\xe9\xa0 \xe2\\x82 \xc0\xaf \xed\xa0\\x80 \xf4\\x90\\x80\\x80"},
      // A character cut short at the end, and a control right after a lead.
      {"\xc4", "\xc4"},
      {"\xc4\n", "\xc4\\x0A"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace ruv::contest
