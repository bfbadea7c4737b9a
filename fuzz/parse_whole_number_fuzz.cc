// Fuzz target: ParseWholeNumber over arbitrary texts of up to 255
// characters, against a plain model of the number form and against the
// file reader on the token the reader would take from the same text.
#include <cstdint>
#include <optional>
#include <string>

#include "reader_probe.h"
#include "textio/short_string.h"
#include "textio/text_read.h"

namespace {

using ruv::fuzz::Finding;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The number a text stands for after its leading blanks, when it is one:
// an optional sign, then decimal digits within the signed 32-bit range, or
// "$" and hexadecimal digits within 32 bits (taken as signed).
std::optional<int32_t> Model(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return std::nullopt;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return std::nullopt;
  unsigned __int128 value = 0;
  for (; i < text.size(); ++i) {
    const int digit =
        hex ? HexValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  if (hex) {
    const uint32_t bits = static_cast<uint32_t>(value);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
  }
  if (negative) {
    if (value > 0x80000000u) return std::nullopt;
    return static_cast<int32_t>(-static_cast<int64_t>(value));
  }
  if (value > 0x7FFFFFFFu) return std::nullopt;
  return static_cast<int32_t>(value);
}

// The token the file reader takes: after characters up to 32 (stopping at
// an end-of-file mark), at most 32 characters above 32.
std::string ReaderToken(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') {
    if (text[i] == '\x1a') return "";
    ++i;
  }
  std::string token;
  while (i < text.size() && token.size() < 32 && static_cast<unsigned char>(text[i]) > ' ') {
    token += text[i++];
  }
  return token;
}

struct Parsed {
  int32_t value;
  uint16_t errorPosition;
};

Parsed Parse(const std::string& text) {
  uint16_t errorPosition = 0xFFFF;
  const int32_t value =
      ruv::ParseWholeNumber(ruv::ShortString::Of(text.data(), text.size()), errorPosition);
  return {value, errorPosition};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 255) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);

  const Parsed parsed = Parse(text);
  if (parsed.errorPosition > size + 1) Finding("an error position past the end", text);
  if (parsed.errorPosition != 0 && parsed.value != 0) Finding("a value with an error", text);
  const std::optional<int32_t> model = Model(text);
  if (model.has_value() != (parsed.errorPosition == 0)) Finding("accepts unlike the model", text);
  if (model && *model != parsed.value) Finding("a value unlike the model", text);

  // The reader and the converter differ only in what they take as the
  // number's text: the reader skips control characters too, and stops at
  // the first character up to 32 or after 32 characters.
  const ruv::fuzz::ReaderOutcome read = ruv::fuzz::ReadThrough(text, {}, 0xFFFF);
  const std::string token = ReaderToken(text);
  if (token.empty()) {
    if (read.value != 0 || read.code != 0) Finding("the reader found a number in no token", text);
    return 0;
  }
  const Parsed ofToken = Parse(token);
  if ((read.code == 0) != (ofToken.errorPosition == 0) || read.value != ofToken.value) {
    Finding("the reader and the converter differ on one token", text);
  }
  return 0;
}
