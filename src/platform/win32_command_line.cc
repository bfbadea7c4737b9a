// Finding the command tail in a Windows command line.
#include "platform/win32_command_line.h"

namespace ruv {
namespace {

constexpr uint8_t TailCapacity = 127;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

CommandTail CommandTailOf(const char* commandLine) {
  const char* at = commandLine;
  if (*at == '"') {
    ++at;
    while (*at != '\0' && *at != '"') ++at;
    if (*at == '"') ++at;
  } else {
    while (*at != '\0' && !IsBlank(*at)) ++at;
  }
  if (IsBlank(*at)) ++at;
  uint8_t length = 0;
  while (length < TailCapacity && at[length] != '\0') ++length;
  return {at, length};
}

}  // namespace ruv
