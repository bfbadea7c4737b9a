// The POSIX host's directory scan for a name's case variant.
#include "platform/posix_names.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/name_rule.h"
#include "platform/platform.h"
#include "platform/posix_errors.h"
#include "platform/posix_gate.h"

namespace ruv {
namespace {

using posix_gate::Gated;

struct DirectoryEntryHeader {
  uint64_t inode;
  int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// The directory listing's buffer: too large for the stack, which may be as
// small as a few kilobytes.
alignas(8) char entries[8192];

// A directory this user may search but not read (mode 0300) cannot be
// listed: the name as spelled is the only one there is to look for.
uint16_t NotListed(int hostError) {
  return hostError == EACCES || hostError == EPERM ? DosFileNotFound : DosErrorOf(hostError);
}

}  // namespace

uint16_t FindCaseVariant(const char* name, char (&found)[256], int* keep) {
  if (keep != nullptr) *keep = -1;
  if (std::strchr(name, '/') != nullptr) return DosFileNotFound;
  int dir = static_cast<int>(
      Gated([] { return static_cast<long>(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }));
  if (dir < 0) return NotListed(errno);
  uint16_t code = DosFileNotFound;
  for (;;) {
    // getdents64 into the static buffer rather than readdir, which takes
    // its buffer from the heap.
    long size = Gated([&] { return ::syscall(SYS_getdents64, dir, entries, sizeof entries); });
    if (size < 0) code = NotListed(errno);
    if (size <= 0) break;
    for (long at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const DirectoryEntryHeader*>(entries + at);
      const char* entryName = entries + at + offsetof(DirectoryEntryHeader, name);
      at += entry->length;
      if (std::strlen(entryName) >= sizeof found) continue;
      if (!SameNameIgnoringCase(entryName, name)) continue;
      if (code == 0 && !PrefersName(entryName, found)) continue;
      std::strcpy(found, entryName);
      code = 0;
    }
  }
  if (code == DosFileNotFound && keep != nullptr) {
    *keep = dir;
  } else {
    ::close(dir);
  }
  return code;
}

}  // namespace ruv
