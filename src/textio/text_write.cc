// Putting characters into a file's buffer, and the write operations on top.
#include "textio/text_write.h"

#include "textio/pending_io.h"

namespace ruv {
namespace {

// Puts count bytes into the buffer: a run of the source, or blanks when the
// source is null. A full buffer is written out at once; after a failed write
// the rest of the item still goes into the now empty buffer.
void PutBytes(TextFile& file, const char* source, uint16_t count) {
  if (PendingIoError != 0) return;
  if (file.mode != TextMode::Writing) {
    PendingIoError = IoNotOpenForWriting;
    return;
  }
  while (count != 0) {
    uint16_t room = file.bufferSize - file.bufferPos;
    uint16_t run = count < room ? count : room;
    uint8_t* into = file.buffer + file.bufferPos;
    for (uint16_t i = 0; i < run; ++i) {
      into[i] = source != nullptr ? static_cast<uint8_t>(source[i]) : ' ';
    }
    if (source != nullptr) source += run;
    count -= run;
    file.bufferPos += run;
    if (file.bufferPos == file.bufferSize) {
      CallRoutine(file.transferRoutine, file);
    }
  }
}

void PutBlanks(TextFile& file, uint16_t count) { PutBytes(file, nullptr, count); }

void PutChars(TextFile& file, const char* chars, uint16_t count) { PutBytes(file, chars, count); }

}  // namespace

void WriteText(TextFile& file, const ShortString& text, int16_t width) {
  int32_t padding = int32_t{width} - text.length;
  if (padding > 0) PutBlanks(file, static_cast<uint16_t>(padding));
  if (text.length != 0) PutChars(file, text.chars, text.length);
}

ShortString FormatWholeNumber(int32_t value) {
  char digits[11];
  uint8_t start = sizeof digits;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--start] = '-';
  return ShortString::Of(digits + start, sizeof digits - start);
}

void WriteWholeNumber(TextFile& file, int32_t value, int16_t width) {
  WriteText(file, FormatWholeNumber(value), width);
}

void WriteLineEnd(TextFile& file) {
  const bool puts = PendingIoError == 0 && file.mode == TextMode::Writing;
  PutChars(file, "\r\n", 2);
  if (puts && file.flushRoutine != nullptr) {
    CallRoutine(file.flushRoutine, file);
  }
}

}  // namespace ruv
