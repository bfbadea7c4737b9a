// Writing a checker's texts through the host.
#include "checker/checker_output.h"

#include "platform/platform.h"
#include "textio/pending_io.h"

namespace ruv {

ShortString TextOf(const char* text) {
  // The bound is tested before the character, so a longer text is cut with no error and nothing
  // past the limit is read.
  size_t n = 0;
  while (n < ShortString::Capacity && text[n] != '\0') ++n;
  return ShortString::Of(text, n);
}

uint16_t WriteToHandle(uint16_t handle, const ShortString& text) {
  uint16_t written = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.chars);
  const uint16_t code = Host().Write(handle, bytes, text.length, written);
  if (code != 0) return code;
  // A host can give code 0 yet take fewer bytes, say 3 of 4; only the count shows it.
  return written < text.length ? IoShortWrite : 0;
}

uint16_t WriteFileAt(const char* path, const ShortString& text) {
  Platform& host = Host();
  uint16_t handle = 0;
  // The judge's file is made, or emptied when it exists already.
  uint16_t code = host.CreateNew(path, handle);
  if (code == DosFileExists) {
    code = host.Open(path, OpenAccess::ReadWrite, handle);
    // A failed cut closes the handle here because the return below skips the close; a failed open
    // has none to close.
    if (code == 0 && (code = host.Truncate(handle)) != 0) host.Close(handle);
  }
  if (code != 0) return code;
  const uint16_t written = WriteToHandle(handle, text);
  // The close runs even after a failed write, whose code then wins over the close's.
  const uint16_t closed = host.Close(handle);
  return written != 0 ? written : closed;
}

// After false the text is partly overwritten, so Text() holds a joined path only after true.
bool JoinedPath::Join(const char* directory, const char* name) {
  uint16_t n = 0;
  const auto put = [&](char c) {
    // One place stays free for the NUL: n stops at 4095, the last index.
    if (n + 1 >= Capacity) return false;
    text_[n++] = c;
    return true;
  };
  for (const char* c = directory; *c != '\0'; ++c) {
    if (!put(*c)) return false;
  }
  if (n != 0 && text_[n - 1] != '/' && !put('/')) return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (!put(*c)) return false;
  }
  text_[n] = '\0';
  return true;
}

}  // namespace ruv
