// UTF-8 to UTF-16 and back, lone surrogates kept.
#include "contest/host/wide_names.h"

#include "contest/results/utf8.h"

namespace ruv::contest {
namespace {

bool IsHigh(unsigned long u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(unsigned long u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string Utf8OfWide(const std::wstring& wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    // The mask leaves one 16-bit unit, also where wchar_t is wider, as on Linux.
    const unsigned long u = static_cast<unsigned long>(wide[i]) & 0xFFFF;
    if (IsHigh(u) && i + 1 < wide.size() &&
        IsLow(static_cast<unsigned long>(wide[i + 1]) & 0xFFFF)) {
      const unsigned long low = static_cast<unsigned long>(wide[++i]) & 0xFFFF;
      // The pair 0xD835, 0xDC00 gives 0x10000 + 0xD400 + 0 = 0x1D400.
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
    } else {
      // A half without its partner comes here too, as a code point of its own.
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::wstring WideOfUtf8(const std::string& utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    unsigned long c = 0;
    // The loop has no step of its own: NextCodePoint must move at forward even when it fails, or
    // the loop would not end.
    if (!NextCodePoint(utf8, &at, &c)) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
  }
  return out;
}

}  // namespace ruv::contest
