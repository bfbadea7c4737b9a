// Reading text files: one scanning loop over the buffer, two resumable
// scanners (the whole number and the rest of a line), and the converter
// they share with ParseWholeNumber.
#include "textio/text_read.h"

#include "platform/platform.h"
#include "textio/pending_io.h"

namespace ruv {
namespace {

constexpr uint8_t EndOfFileMark = 26;
constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t LineFeed = 10;
constexpr uint16_t TokenCapacity = 32;

// What a scanner did with the run of characters it was handed.
struct ScanStep {
  uint16_t consumed;
  bool finished;
};

struct TokenScanner {
  enum class Phase : uint8_t { Skipping, Gathering };
  Phase phase = Phase::Skipping;
  uint16_t length = 0;
  char token[TokenCapacity];

  // Whether a NUL byte, and any run of them, is passed over as it is.
  bool PassesNul() const { return phase == Phase::Skipping; }

  ScanStep Take(const uint8_t* chars, uint16_t count) {
    uint16_t i = 0;
    if (phase == Phase::Skipping) {
      while (i < count && chars[i] <= ' ') {
        if (chars[i] == EndOfFileMark) return {i, true};
        ++i;
      }
      if (i == count) return {i, false};
      phase = Phase::Gathering;
    }
    while (i < count) {
      if (length == TokenCapacity || chars[i] <= ' ') return {i, true};
      token[length++] = static_cast<char>(chars[i++]);
    }
    // A full token ends here even when no character follows in this run.
    return {i, length == TokenCapacity};
  }
};

struct LineScanner {
  enum class Phase : uint8_t { SeekingCr, AfterCr };
  Phase phase = Phase::SeekingCr;

  bool PassesNul() const { return phase == Phase::SeekingCr; }

  ScanStep Take(const uint8_t* chars, uint16_t count) {
    uint16_t i = 0;
    if (phase == Phase::SeekingCr) {
      while (i < count && chars[i] != CarriageReturn) {
        if (chars[i] == EndOfFileMark) return {i, true};
        ++i;
      }
      if (i == count) return {i, false};
      ++i;
      phase = Phase::AfterCr;
    }
    if (i == count) return {i, false};
    return {static_cast<uint16_t>(chars[i] == LineFeed ? i + 1 : i), true};
  }
};

// Hands the file's unread characters to the scanner until it finishes or
// the file ends. Returns false when it refused to scan.
template <typename Scanner>
bool ScanInput(TextFile& file, Scanner& scanner) {
  if (PendingIoError != 0) return false;
  if (file.mode != TextMode::Reading) {
    PendingIoError = IoNotOpenForReading;
    return false;
  }
  for (;;) {
    if (file.bufferPos == file.bufferEnd) {
      // Where the scanner passes NUL bytes over and the last one it took was
      // one, a hole of the file may begin here (a sparse file, which reads
      // as NUL bytes however large it says it is): the host passes over it
      // at once, to the next data, as reading every byte of it would. A
      // host that cannot pass it reads it; so does a failed pass.
      bool passed = false;
      if (file.bufferEnd != 0 && file.buffer[file.bufferEnd - 1] == 0 && scanner.PassesNul()) {
        Host().PassHole(file.handle, passed);
      }
      CallRoutine(file.transferRoutine, file);
      if (file.bufferPos == file.bufferEnd) return true;
    }
    ScanStep step = scanner.Take(file.buffer + file.bufferPos,
                                 static_cast<uint16_t>(file.bufferEnd - file.bufferPos));
    file.bufferPos += step.consumed;
    if (step.finished) return true;
  }
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

Conversion ConvertWholeNumber(const char* chars, uint16_t count) {
  uint32_t value = 0;
  bool negative = false;
  uint16_t i = 0;
  if (count == 0) return {false, 0, 0};
  if (chars[0] == '+' || chars[0] == '-') {
    negative = chars[0] == '-';
    if (++i == count) return {false, 0, count};
  }
  if (chars[i] == '$') {
    if (++i == count) return {false, 0, count};
    for (; i < count; ++i) {
      int digit = HexDigitValue(chars[i]);
      if (digit < 0 || (value & 0xF0000000u) != 0) return {false, 0, i};
      value = (value << 4) | static_cast<uint32_t>(digit);
    }
    if (negative) value = 0u - value;
    return {true, static_cast<int32_t>(value), count};
  }
  for (; i < count; ++i) {
    // A value of 2^28 or more with one more digit is at least 2,684,354,560,
    // out of the signed 32-bit range for either sign: the conversion stops
    // there, long before the sum could wrap.
    if (chars[i] < '0' || chars[i] > '9' || value >= 268435456u) {
      return {false, 0, i};
    }
    value = value * 10 + static_cast<uint32_t>(chars[i] - '0');
  }
  if (value == 0) return {true, 0, count};
  if (negative) value = 0u - value;
  const bool signBit = (value & 0x80000000u) != 0;
  if (signBit != negative) return {false, 0, count};
  return {true, static_cast<int32_t>(value), count};
}

int32_t ReadWholeNumber(TextFile& file) {
  TokenScanner scanner;
  ScanInput(file, scanner);
  if (scanner.length == 0) return 0;
  Conversion result = ConvertWholeNumber(scanner.token, scanner.length);
  if (!result.ok) {
    PendingIoError = IoBadNumber;
    return 0;
  }
  return result.value;
}

void SkipRestOfLine(TextFile& file) {
  LineScanner scanner;
  if (ScanInput(file, scanner) && file.flushRoutine != nullptr) {
    CallRoutine(file.flushRoutine, file);
  }
}

int32_t ParseWholeNumber(const ShortString& text, uint16_t& errorPosition) {
  uint16_t blanks = 0;
  while (blanks < text.length && text.chars[blanks] == ' ') ++blanks;
  Conversion result =
      ConvertWholeNumber(text.chars + blanks, static_cast<uint16_t>(text.length - blanks));
  if (result.ok) {
    errorPosition = 0;
    return result.value;
  }
  errorPosition = static_cast<uint16_t>(blanks + result.stop + 1);
  return 0;
}

}  // namespace ruv
