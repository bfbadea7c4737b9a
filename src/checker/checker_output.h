// How a checker speaks to its judge: texts written to the standard handles
// and to files that the judge names, straight through the host.
//
// Every function gives 0 or the code of the failed step, a write that the
// host cut short giving 101; nothing is left pending.
#pragma once

#include <cstdint>

#include "textio/short_string.h"
#include "textio/text_write.h"

namespace ruv {

inline constexpr uint16_t StandardOutputHandle = 1;
inline constexpr uint16_t StandardErrorHandle = 2;

// The text of a string ended by a character 0, at most its first 255
// characters.
ShortString TextOf(const char* text);

inline ShortString PieceOf(const ShortString& text) { return text; }
inline ShortString PieceOf(const char* text) { return TextOf(text); }
inline ShortString PieceOf(int32_t number) { return FormatWholeNumber(number); }

// Texts, and numbers in decimal, one after another: at most 255 characters.
template <typename... Pieces>
ShortString Joined(const Pieces&... pieces) {
  ShortString text;
  ((text = ShortString::Join(text, PieceOf(pieces))), ...);
  return text;
}

// Writes the text to the handle.
uint16_t WriteToHandle(uint16_t handle, const ShortString& text);

// Creates the file at path, or empties it, and writes the text into it.
uint16_t WriteFileAt(const char* path, const ShortString& text);

// A path made of a directory and a name in it, kept in a fixed area.
class JoinedPath {
 public:
  static constexpr uint16_t Capacity = 4096;

  // The directory's path, a "/" unless it is empty or ends with one, then
  // the name. False when the whole does not fit.
  bool Join(const char* directory, const char* name);
  const char* Text() const { return text_; }

 private:
  char text_[Capacity] = {};
};

}  // namespace ruv
