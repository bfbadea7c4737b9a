// UTF-8 as the runner meets it: in names, reports and the lines it shows.
#include "contest/results/utf8.h"

namespace ruv::contest {
namespace {

bool IsSurrogate(unsigned long c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

// Writes the high bits first, six to each byte after the lead: 0x20AC gives E2 82 AC. The value is
// not checked, so callers must keep it at or below 0x10FFFF.
void AppendUtf8(std::string& out, unsigned long c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Expects *at below bytes.size(). On failure *c keeps its old value.
bool NextCodePoint(const std::string& bytes, size_t* at, unsigned long* c) {
  const unsigned char lead = static_cast<unsigned char>(bytes[*at]);
  int more = 0;
  unsigned long value = 0, least = 0;
  if (lead < 0x80) {
    *c = lead;
    ++*at;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // Leads C0 and C1 are left out, since they could encode only values below 0x80; least is the
    // smallest value that needs the length chosen.
    more = 1, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, value = lead & 0x07, least = 0x10000;
  } else {
    ++*at;
    return false;
  }
  // The last byte's index must lie inside the string: E2 82 alone gives 0 + 2 >= 2 and is refused.
  if (*at + static_cast<size_t>(more) >= bytes.size()) {
    ++*at;
    return false;
  }
  for (int k = 1; k <= more; ++k) {
    const unsigned char b = static_cast<unsigned char>(bytes[*at + k]);
    if ((b & 0xC0) != 0x80) {
      ++*at;
      return false;
    }
    value = (value << 6) | (b & 0x3F);
  }
  // Catches what the lead cannot tell: E0 9F BF comes to 0x7FF, under its least of 0x800.
  if (value < least || value > 0x10FFFF) {
    ++*at;
    return false;
  }
  *at += static_cast<size_t>(more) + 1;
  *c = value;
  return true;
}

// Decodes from a copy of the position; 0 can mean failure because a decoded character takes at
// least one byte.
size_t Utf8Length(const std::string& text, size_t at) {
  size_t next = at;
  unsigned long c = 0;
  if (!NextCodePoint(text, &next, &c) || IsSurrogate(c)) return 0;
  return next - at;
}

bool IsWellFormedUtf8(const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = Utf8Length(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace ruv::contest
