// Forming and writing the run-error report line.
#include "process/run_error_report.h"

#include "platform/platform.h"

namespace ruv {
namespace {

char* PutHex4(char* at, uint16_t value) {
  constexpr char Digits[] = "0123456789ABCDEF";
  // Takes the highest four bits first, so leading zeros stay: 0x00A8 gives 00A8.
  for (int shift = 12; shift >= 0; shift -= 4) *at++ = Digits[(value >> shift) & 0xF];
  return at;
}

char* PutText(char* at, const char* text) {
  while (*text != '\0') *at++ = *text++;
  return at;
}

}  // namespace

void FormatRunErrorReport(uint16_t code, FailLocation where, char (&line)[RunErrorReportLength]) {
  // The end sequence narrows the exit status the same way, so both show one number, and three
  // digits always suffice.
  const uint8_t low = static_cast<uint8_t>(code);
  char* at = PutText(line, "Runtime error ");
  *at++ = static_cast<char>('0' + low / 100);
  *at++ = static_cast<char>('0' + low / 10 % 10);
  *at++ = static_cast<char>('0' + low % 10);
  at = PutText(at, " at ");
  at = PutHex4(at, where.part);
  *at++ = ':';
  at = PutHex4(at, where.place);
  // The pieces add up to 14 + 3 + 4 + 4 + 1 + 4 + 3 = 33 characters, filling line exactly with no
  // terminating null; a change to any text must change RunErrorReportLength too.
  PutText(at, ".\r\n");
}

void WriteRunErrorReport(uint16_t code, FailLocation where) {
  char line[RunErrorReportLength];
  FormatRunErrorReport(code, where, line);
  Host().WriteStandardText(line, RunErrorReportLength);
}

}  // namespace ruv
