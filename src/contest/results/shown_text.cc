/*
 * Walks the text one character at a time, as Utf8Length measures it, escaping the control bytes
 * and copying the rest.
 */
#include "contest/results/shown_text.h"

#include "contest/results/utf8.h"

namespace ruv::contest {

std::string ShownText(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  auto escape = [&shown](unsigned char c) {
    const char digits[] = "0123456789ABCDEF";
    shown += "\\x";
    shown += digits[c >> 4];
    shown += digits[c & 15];
  };
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = Utf8Length(text, i);
    if (c < 0x20 || c == 0x7F || (length == 0 && c >= 0x80 && c <= 0x9F)) {
      escape(c);
      ++i;
    } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // The pair is one C1 control, as U+0080 to U+009F are encoded C2 80 to C2 9F; U+00A0, C2 A0,
      // is copied below.
      escape(c);
      escape(static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else {
      shown.append(text, i, length == 0 ? 1 : length);
      i += length == 0 ? 1 : length;
    }
  }
  return shown;
}

}  // namespace ruv::contest
