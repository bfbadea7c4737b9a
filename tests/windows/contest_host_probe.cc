// The contest runner's Windows host against its contract, under Wine, in a
// directory that scripts/test-windows prepares (given as the one argument):
//   file                a regular file holding "x\r\n"
//   target/keep         a directory, and a file in it
//   dirlink -> target   a link to the directory
//   fifo                a FIFO
//   dangling -> nowhere a link that leads nowhere
//   Mihăilă/, Ștefan/   directories named with letters beyond ASCII
// Prints a line per case and ends with 1 when any fails.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "contest/host/wide_names.h"
#include "contest/host/win32_contest_host.h"

using ruv::contest::ContestHost;
using ruv::contest::CopyResult;
using ruv::contest::EntryKind;
using ruv::contest::FileBytes;

int failures = 0;

void Expect(bool ok, const std::string& what) {
  std::printf("%s: %s\n", what.c_str(), ok ? "ok" : "FAILED");
  if (!ok) ++failures;
}

bool IsRead(const FileBytes& file, const std::string& bytes) {
  return file.status == FileBytes::Read && file.bytes == bytes;
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  ContestHost& host = ruv::contest::Win32ContestHost();
  const std::string dir = ruv::contest::Utf8OfWide(argv[1]);
  const std::string mihaila = "Mih\xC4\x83il\xC4\x83", stefan = "\xC8\x98tefan";

  const auto listed = host.ListDirectory(dir);
  auto has = [&](const std::string& name, EntryKind kind) {
    return listed && std::any_of(listed->begin(), listed->end(),
                                 [&](const auto& e) { return e.name == name && e.kind == kind; });
  };
  Expect(has(mihaila, EntryKind::Directory) && has(stefan, EntryKind::Directory),
         "names beyond ASCII listed as they are");
  Expect(host.KindOf(dir + "/" + mihaila, false) == EntryKind::Directory,
         "a name beyond ASCII found by its name");
  Expect(host.KindOf(dir + "/dirlink", false) == EntryKind::Link &&
             host.KindOf(dir + "/dirlink", true) == EntryKind::Directory,
         "a link to a directory, and what it leads to");
  Expect(host.KindOf(dir + "/dangling", false) == EntryKind::Link &&
             host.KindOf(dir + "/dangling", true) == EntryKind::Missing,
         "a link that leads nowhere is a link, missing when followed");
  Expect(host.KindOf(dir + "/nothing", false) == EntryKind::Missing, "nothing is missing");
  Expect(host.CopyOneFile(dir + "/fifo", dir + "/copy", false).end == CopyResult::NotRegular,
         "a FIFO is no regular file");
  Expect(host.CopyOneFile(dir + "/target", dir + "/copy", false).end == CopyResult::NotRegular,
         "a directory is no regular file");
  Expect(host.CopyOneFile(dir + "/dirlink", dir + "/copy", false).end == CopyResult::Link,
         "a link to a directory is a link");
  // Copied onto a link to a directory: nothing is written where it leads.
  // (Wine cannot make a link to a file: CreateSymbolicLinkW makes nothing,
  // and a Linux link to a file shows as the file.)
  Expect(host.CopyOneFile(dir + "/file", dir + "/dirlink", false).end == CopyResult::NotWritten &&
             host.KindOf(dir + "/dirlink", false) == EntryKind::Link &&
             host.ListDirectory(dir + "/target")->size() == 1,
         "a copy onto a link to a directory writes nothing through it");
  Expect(host.CopyOneFile(dir + "/file", dir + "/copy", false).end == CopyResult::Copied &&
             host.CopyOneFile(dir + "/fifo", dir + "/copy", false).end == CopyResult::NotRegular &&
             IsRead(host.ReadWholeFile(dir + "/copy"), "x\r\n"),
         "a copy made, and left whole when the next source is no file");
  Expect(host.CopyOneFile(dir + "/file", dir + "/" + mihaila + "/0.out", false).end ==
                 CopyResult::Copied &&
             IsRead(host.ReadWholeFile(dir + "/" + mihaila + "/0.out"), "x\r\n"),
         "a copy into a folder named beyond ASCII");
  Expect(host.CommandLineFault("C:\\C\xC3\xAEmpina\\ruv-grader.exe").empty(),
         "code page 1252 holds C\xC3\xAEmpina");
  Expect(!host.CommandLineFault(mihaila).empty() && !host.CommandLineFault(stefan).empty(),
         "code page 1252 holds neither " + mihaila + " nor " + stefan);
  return failures == 0 ? 0 : 1;
}
