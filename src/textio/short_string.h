// A length-prefixed text of 0 to 255 one-byte characters, kept by value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ruv {

struct ShortString {
  static constexpr size_t Capacity = 255;

  uint8_t length = 0;
  char chars[Capacity] = {};

  // Stores a text, keeping at most its first 255 characters.
  static constexpr ShortString Of(const char* text, size_t count) {
    ShortString s;
    s.length = static_cast<uint8_t>(count < Capacity ? count : Capacity);
    for (size_t i = 0; i < s.length; ++i) s.chars[i] = text[i];
    return s;
  }
  template <size_t N>
  static constexpr ShortString Of(const char (&literal)[N]) {
    return Of(literal, N - 1);
  }
  // The one-character text of c.
  static constexpr ShortString OfChar(char c) { return Of(&c, 1); }
  // a followed by b, keeping at most 255 characters.
  static constexpr ShortString Join(const ShortString& a, const ShortString& b) {
    ShortString s = a;
    for (size_t i = 0; i < b.length && s.length < Capacity; ++i) {
      s.chars[s.length++] = b.chars[i];
    }
    return s;
  }
};

}  // namespace ruv
