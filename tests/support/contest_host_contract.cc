// The contract's table: each case makes what it needs in a directory of
// its own through the host, then checks one call.
#include "support/contest_host_contract.h"

#include <algorithm>

namespace ruv::testing {

using contest::CopyResult;
using contest::Done;
using contest::EntryKind;
using contest::FileBytes;
using contest::RunOutcome;

namespace {

// Words for the failure messages. The switch has no default, so a compiler that warns about
// unhandled enumerators can point at a status added later; until it gets a case here, such a
// status prints as "?".
const char* StatusName(FileBytes::Status status) {
  switch (status) {
    case FileBytes::Read: return "read";
    case FileBytes::Missing: return "missing";
    case FileBytes::Failed: return "failed";
  }
  return "?";
}

// The same for how a copy ended. SumOfFile answers with a CopyResult too, so these words also
// appear in messages about sums.
const char* EndName(CopyResult::End end) {
  switch (end) {
    case CopyResult::Copied: return "copied";
    case CopyResult::Link: return "a link";
    case CopyResult::NotRegular: return "no regular file";
    case CopyResult::NotRead: return "not read";
    case CopyResult::NotWritten: return "not written";
  }
  return "?";
}

// More than one read's worth, with every byte value.
std::string BigBytes() {
  std::string bytes;
  // 7 and 256 share no factor, so any 256 bytes in a row hold each value once: i = 0, 1, 2 give 0,
  // 7, 14, and i = 37 gives 259 % 256 = 3. Zero bytes, line ends and values above 127 are thus all
  // in the data, and a host that stops at one or translates it fails the comparison.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7 % 256);
  return bytes;
}

// A row of the table. The check is a plain function pointer, which a lambda converts to as long as
// it captures nothing, so all a check needs has to come in through its three arguments.
struct Case {
  const char* name;
  // Set for the checks that call world.makeLink. The runner then first proves that links can be
  // made, which is why those checks call makeLink without asking whether it is set. A new check
  // that uses links must set this too.
  bool needsLink;
  // Checks the host in dir (made empty); returns what went wrong, or "".
  std::string (*check)(contest::ContestHost& host, const std::string& dir,
                       const ContractWorld& world);
};

// Wants a successful read of exactly these bytes. The status is tested first, so that a failed
// read is reported with its reason and not as a wrong length. The message gives sizes and not
// contents: two equal numbers in it mean that the bytes themselves differ.
std::string ExpectRead(const FileBytes& got, const std::string& bytes) {
  if (got.status != FileBytes::Read) {
    return std::string("ReadWholeFile gave ") + StatusName(got.status) + " (" + got.reason + ")";
  }
  if (got.bytes != bytes) {
    return "ReadWholeFile gave " + std::to_string(got.bytes.size()) + " bytes, not the " +
           std::to_string(bytes.size()) + " written";
  }
  return "";
}

// For reads that must not succeed: it is called with Missing or Failed, and bytes handed over
// beside either are an error. A reason is demanded for Failed alone, since Missing explains
// itself.
std::string ExpectStatus(const FileBytes& got, FileBytes::Status status) {
  if (got.status != status) {
    return std::string("ReadWholeFile gave ") + StatusName(got.status) + " (" + got.reason +
           "), not " + StatusName(status);
  }
  if (status == FileBytes::Failed && got.reason.empty())
    return "ReadWholeFile failed without a reason";
  if (!got.bytes.empty()) return "ReadWholeFile gave bytes with a file not read";
  return "";
}

// Wants a refusal that says why. The call's name is passed in because several host calls answer
// with a Done.
std::string ExpectNotDone(const Done& done, const char* call) {
  if (done) return std::string(call) + " was done";
  if (done.reason.empty()) return std::string(call) + " failed without a reason";
  return "";
}

// Wants one particular end, from CopyOneFile or SumOfFile. NotRead and NotWritten must carry a
// reason; Link and NotRegular already say what was found, so none is asked of them.
std::string ExpectCopy(const CopyResult& got, CopyResult::End end) {
  if (got.end != end) {
    return std::string("CopyOneFile gave ") + EndName(got.end) + " (" + got.reason + "), not " +
           EndName(end);
  }
  if ((end == CopyResult::NotRead || end == CopyResult::NotWritten) && got.reason.empty()) {
    return "CopyOneFile failed without a reason";
  }
  return "";
}

// The cases share no files, so they can stand in any order; a case's place in the table decides
// only the number of its directory. The lambdas wrap their messages in std::string because every
// return in a lambda without a stated return type must have the same type, and that type must
// match the pointer in Case.
const Case kCases[] = {
    {"a file read whole", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       const std::string bytes = BigBytes();
       if (!host.WriteFileWhole(dir + "/f", bytes)) return std::string("WriteFileWhole failed");
       return ExpectRead(host.ReadWholeFile(dir + "/f"), bytes);
     }},
    {"an empty file read whole", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       if (!host.WriteFileWhole(dir + "/f", "")) return std::string("WriteFileWhole failed");
       // No bytes is a successful read here, so an empty file stays distinct from Missing and
       // Failed.
       return ExpectRead(host.ReadWholeFile(dir + "/f"), "");
     }},
    {"nothing there", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       return ExpectStatus(host.ReadWholeFile(dir + "/none"), FileBytes::Missing);
     }},
    {"a directory on the way missing", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       // A missing parent counts as Missing, just like a missing file, so a caller need not tell
       // the two apart.
       return ExpectStatus(host.ReadWholeFile(dir + "/none/f"), FileBytes::Missing);
     }},
    {"a directory read", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       if (!host.MakeDirectory(dir + "/d")) return std::string("MakeDirectory failed");
       // Something is there, so Missing would be wrong; it cannot be read as a file, so the answer
       // is Failed with a reason.
       return ExpectStatus(host.ReadWholeFile(dir + "/d"), FileBytes::Failed);
     }},
    {"a link to a file read", true,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld& world) {
       if (!host.WriteFileWhole(dir + "/f", "7\r\n")) return std::string("WriteFileWhole failed");
       if (!world.makeLink(dir + "/l", dir + "/f")) return std::string("the link was not made");
       // The file behind the link is readable, so a host that followed the link would answer Read.
       // Failed shows that the link itself was refused.
       return ExpectStatus(host.ReadWholeFile(dir + "/l"), FileBytes::Failed);
     }},
    {"a file written whole over another", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       // The second text is shorter on purpose: written in place without cutting the file, "b"
       // over "a longer text" would leave "b longer text".
       if (!host.WriteFileWhole(dir + "/f", "a longer text") ||
           !host.WriteFileWhole(dir + "/f", "b")) {
         return std::string("WriteFileWhole failed");
       }
       // The whole text goes first to a file beside the target, named with ".part". After a
       // successful write that name must be free again.
       if (host.KindOf(dir + "/f.part", false) != EntryKind::Missing) {
         return std::string("the file written aside was left");
       }
       return ExpectRead(host.ReadWholeFile(dir + "/f"), "b");
     }},
    {"a file written into no directory", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       return ExpectNotDone(host.WriteFileWhole(dir + "/none/f", "x"), "WriteFileWhole");
     }},
    {"a file appended to, made first", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       // The first call has to create the log and the second has to add at its end. A host that
       // truncates would leave "b\n" alone.
       if (!host.AppendDurably(dir + "/log", "a\n") || !host.AppendDurably(dir + "/log", "b\n")) {
         return std::string("AppendDurably failed");
       }
       return ExpectRead(host.ReadWholeFile(dir + "/log"), "a\nb\n");
     }},
    {"an append into no directory", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       return ExpectNotDone(host.AppendDurably(dir + "/none/log", "x"), "AppendDurably");
     }},
    {"a directory made twice", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       if (!host.MakeDirectory(dir + "/d")) return std::string("MakeDirectory failed");
       // An existing directory is a failure, not a quiet success. The runner below leans on this
       // to learn that a case's directory is new.
       return ExpectNotDone(host.MakeDirectory(dir + "/d"), "MakeDirectory");
     }},
    {"a rename of nothing", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       return ExpectNotDone(host.RenameEntry(dir + "/none", dir + "/b"), "RenameEntry");
     }},
    {"a rename over a file", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       if (!host.WriteFileWhole(dir + "/a", "new") || !host.WriteFileWhole(dir + "/b", "old")) {
         return std::string("WriteFileWhole failed");
       }
       // The result is kept in the if so that its reason can go into the message. An existing
       // target must be replaced, not refused.
       if (const Done done = host.RenameEntry(dir + "/a", dir + "/b"); !done) {
         return "RenameEntry failed: " + done.reason;
       }
       return ExpectRead(host.ReadWholeFile(dir + "/b"), "new");
     }},
    {"a directory renamed, with what it holds", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       if (!host.MakeDirectory(dir + "/a") || !host.WriteFileWhole(dir + "/a/f", "x")) {
         return std::string("the directory was not made");
       }
       if (const Done done = host.RenameEntry(dir + "/a", dir + "/b"); !done) {
         return "RenameEntry failed: " + done.reason;
       }
       if (host.KindOf(dir + "/a", false) != EntryKind::Missing) {
         return std::string("the directory is still at its old name");
       }
       // Reading the file by its new path shows that the contents moved along with the directory.
       return ExpectRead(host.ReadWholeFile(dir + "/b/f"), "x");
     }},
    {"a copy over a longer file", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       // Again longer under shorter: without cutting the target, "short" over "a longer text"
       // would leave "shortger text".
       if (!host.WriteFileWhole(dir + "/a", "short") ||
           !host.WriteFileWhole(dir + "/b", "a longer text")) {
         return std::string("WriteFileWhole failed");
       }
       const std::string copied =
           ExpectCopy(host.CopyOneFile(dir + "/a", dir + "/b", false), CopyResult::Copied);
       // The target is read back only once the copy has said Copied, so the first thing to go
       // wrong is the one reported.
       return !copied.empty() ? copied : ExpectRead(host.ReadWholeFile(dir + "/b"), "short");
     }},
    {"a copy of nothing", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       return ExpectCopy(host.CopyOneFile(dir + "/none", dir + "/b", false), CopyResult::NotRead);
     }},
    {"a copy into no directory", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       if (!host.WriteFileWhole(dir + "/a", "x")) return std::string("WriteFileWhole failed");
       // The source is good and the target's parent is missing, so the failure has to be laid on
       // the writing side.
       return ExpectCopy(host.CopyOneFile(dir + "/a", dir + "/none/b", false),
                         CopyResult::NotWritten);
     }},
    {"a copy of a directory", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       if (!host.MakeDirectory(dir + "/d")) return std::string("MakeDirectory failed");
       // The last argument is true here, unlike in the other copies of this table; a directory is
       // no regular file with it either.
       return ExpectCopy(host.CopyOneFile(dir + "/d", dir + "/b", true), CopyResult::NotRegular);
     }},
    {"a copy of a link, not followed", true,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld& world) {
       if (!host.WriteFileWhole(dir + "/f", "x")) return std::string("WriteFileWhole failed");
       if (!world.makeLink(dir + "/l", dir + "/f")) return std::string("the link was not made");
       return ExpectCopy(host.CopyOneFile(dir + "/l", dir + "/b", false), CopyResult::Link);
     }},
    {"a file summed: as its copy is, and another when a byte changes", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       const std::string bytes = BigBytes();
       if (!host.WriteFileWhole(dir + "/f", bytes)) return std::string("WriteFileWhole failed");
       // Summing copies nothing, yet success is still told as Copied, with the sum filled in.
       const CopyResult summed = host.SumOfFile(dir + "/f");
       if (summed.end != CopyResult::Copied || summed.sum.empty()) {
         return std::string("SumOfFile gave ") + EndName(summed.end) + " (" + summed.reason + ")";
       }
       const CopyResult copied = host.CopyOneFile(dir + "/f", dir + "/g", false);
       // CopyOneFile returns a sum of its own, which must equal the one SumOfFile gives, so that a
       // copy can be checked against its source by comparing sums.
       if (copied.sum != summed.sum) return std::string("the copy's sum is another");
       if (host.SumOfFile(dir + "/g").sum != summed.sum) {
         return std::string("the same bytes elsewhere have another sum");
       }
       std::string changed = bytes;
       // One bit changes and the length stays. Byte 40000 is 280000 % 256 = 192 and becomes 193,
       // well inside the 70000 bytes, so a sum over just the start or the end of the file would
       // miss it.
       changed[40000] = static_cast<char>(changed[40000] ^ 1);
       if (!host.WriteFileWhole(dir + "/f", changed)) return std::string("WriteFileWhole failed");
       if (host.SumOfFile(dir + "/f").sum == summed.sum) {
         return std::string("a byte changed, the sum is the same");
       }
       // One zero byte more, which a sum that pads with zeros or leaves out the length could miss.
       // It is built with a count because the literal "\0" would append nothing.
       if (!host.WriteFileWhole(dir + "/f", bytes + std::string(1, '\0'))) {
         return std::string("WriteFileWhole failed");
       }
       if (host.SumOfFile(dir + "/f").sum == summed.sum) {
         return std::string("a byte more, the sum is the same");
       }
       return ExpectCopy(host.SumOfFile(dir + "/none"), CopyResult::NotRead);
     }},
    {"a directory summed", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       if (!host.MakeDirectory(dir + "/d")) return std::string("MakeDirectory failed");
       return ExpectCopy(host.SumOfFile(dir + "/d"), CopyResult::NotRegular);
     }},
    {"a link summed, not followed", true,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld& world) {
       if (!host.WriteFileWhole(dir + "/f", "x")) return std::string("WriteFileWhole failed");
       if (!world.makeLink(dir + "/l", dir + "/f")) return std::string("the link was not made");
       return ExpectCopy(host.SumOfFile(dir + "/l"), CopyResult::Link);
     }},
    {"a directory removed with all it holds, and nothing removed", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       if (!host.MakeDirectory(dir + "/d") || !host.MakeDirectory(dir + "/d/e") ||
           !host.WriteFileWhole(dir + "/d/e/f", "x") || !host.WriteFileWhole(dir + "/d/g", "y")) {
         return std::string("the directory was not made");
       }
       // The second d is already gone, and none/f has not even a parent. Both must count as done:
       // RemoveAll promises that nothing is left, not that something was there.
       for (const std::string& path : {dir + "/d", dir + "/d", dir + "/none/f"}) {
         if (const Done done = host.RemoveAll(path); !done) {
           return "RemoveAll of " + path + " failed: " + done.reason;
         }
       }
       if (host.KindOf(dir + "/d", false) != EntryKind::Missing) {
         return std::string("the directory is still there");
       }
       return std::string();
     }},
    {"a link removed, never what it leads to", true,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld& world) {
       if (!host.MakeDirectory(dir + "/d") || !host.MakeDirectory(dir + "/o") ||
           !host.WriteFileWhole(dir + "/o/f", "x")) {
         return std::string("the directories were not made");
       }
       // Two links for two ways in: d/l is met while its directory is being emptied and leads to a
       // directory, while m is handed to RemoveAll directly and leads to a file. Following either
       // would destroy o/f, which is read at the end.
       if (!world.makeLink(dir + "/d/l", dir + "/o") || !world.makeLink(dir + "/m", dir + "/o/f")) {
         return std::string("the links were not made");
       }
       if (!host.RemoveAll(dir + "/d") || !host.RemoveAll(dir + "/m")) {
         return std::string("RemoveAll failed");
       }
       // The false keeps KindOf from looking through the link: a link left behind would show as
       // Link, not as whatever it leads to.
       if (host.KindOf(dir + "/d", false) != EntryKind::Missing ||
           host.KindOf(dir + "/m", false) != EntryKind::Missing) {
         return std::string("a link is still there");
       }
       return ExpectRead(host.ReadWholeFile(dir + "/o/f"), "x");
     }},
    {"what is there and what is not looked up without a failure", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       if (!host.WriteFileWhole(dir + "/f", "x") || !host.MakeDirectory(dir + "/d")) {
         return std::string("WriteFileWhole or MakeDirectory failed");
       }
       for (const std::string& path : {dir + "/f", dir + "/d", dir + "/none", dir + "/none/f"}) {
         // An empty string means the lookup gave a clear answer, and "not there" is one, even with
         // the parent missing.
         if (const std::string why = host.LookupFailure(path); !why.empty()) {
           return "LookupFailure of " + path + ": " + why;
         }
       }
       return std::string();
     }},
    {"a directory and those above it, known as they are", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       if (!host.MakeDirectory(dir + "/d") || !host.MakeDirectory(dir + "/d/e")) {
         return std::string("MakeDirectory failed");
       }
       // A chain starts with the directory itself and goes on upward, so the one for d/e is d/e,
       // d, dir and so on, and the one for d is the same without its first entry.
       const contest::DirectoryChain e = host.WayUp(dir + "/d/e");
       const contest::DirectoryChain d = host.WayUp(dir + "/d");
       // The sizes come first because the checks below index and compare without bounds of their
       // own. If d/e gives 5 identities, d must give 4. An empty e stops at the first test, before
       // the unsigned 0 - 1 could wrap.
       if (e.identities.size() < 3 || d.identities.size() != e.identities.size() - 1) {
         return "WayUp gave " + std::to_string(e.identities.size()) + " and " +
                std::to_string(d.identities.size()) + " directories (" + e.reason + d.reason + ")";
       }
       if (!std::equal(d.identities.begin(), d.identities.end(), e.identities.begin() + 1)) {
         return std::string("WayUp gave other directories above d/e than d's own");
       }
       // Without this, a host that gave every directory the same identity would pass the
       // comparison above.
       if (e.identities[0] == e.identities[1]) return std::string("WayUp gave d/e as d");
       // The path is spelled differently but names d, so identities must come from the directory
       // reached and not from the text of the path.
       if (host.WayUp(dir + "/d/e/..").identities != d.identities) {
         return std::string("WayUp gave d/e/.. as another directory than d");
       }
       return std::string();
     }},
    {"no directory known where nothing is", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       if (!host.WriteFileWhole(dir + "/f", "x")) return std::string("WriteFileWhole failed");
       // A file is no directory, so it must give an empty chain and a reason, just as a missing
       // path does.
       for (const std::string& path : {dir + "/none", dir + "/f"}) {
         const contest::DirectoryChain chain = host.WayUp(path);
         if (!chain.identities.empty()) return "WayUp knew " + path + " as a directory";
         if (chain.reason.empty()) return "WayUp gave no reason for " + path;
       }
       return std::string();
     }},
    {"a link to a directory known as that directory", true,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld& world) {
       if (!host.MakeDirectory(dir + "/d") || !host.MakeDirectory(dir + "/o")) {
         return std::string("MakeDirectory failed");
       }
       if (!world.makeLink(dir + "/o/l", dir + "/d")) return std::string("the link was not made");
       // The link lies in o and its target beside o. A way up taken from the link's own place
       // would pass through o; the right one goes from d straight to dir.
       if (host.WayUp(dir + "/o/l").identities != host.WayUp(dir + "/d").identities) {
         return std::string("WayUp gave the link's way up, not its directory's");
       }
       return std::string();
     }},
    {"a run whose output file cannot be made", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld& world) {
       // The program is the one the world supplies, so the output path under a missing directory
       // is what has to stop the run, and the end must say so apart from NotStarted.
       const RunOutcome outcome = host.Run({world.program, {}, dir, dir + "/none/out", 5});
       if (outcome.end != RunOutcome::End::NoOutputFile) {
         return std::string("Run did not say its output file was not made");
       }
       return outcome.reason.empty() ? std::string("Run gave no reason") : std::string();
     }},
    {"a run of no program", false,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld&) {
       const RunOutcome outcome = host.Run({dir + "/none", {}, dir, dir + "/out", 5});
       if (outcome.end != RunOutcome::End::NotStarted) return std::string("Run started nothing");
       return outcome.reason.empty() ? std::string("Run gave no reason") : std::string();
     }},
    {"a run's output file made anew at a link, never followed", true,
     [](contest::ContestHost& host, const std::string& dir, const ContractWorld& world) {
       if (!host.WriteFileWhole(dir + "/f", "kept")) return std::string("WriteFileWhole failed");
       if (!world.makeLink(dir + "/out", dir + "/f")) return std::string("the link was not made");
       // The output file is made before the program is looked for.
       const RunOutcome outcome = host.Run({dir + "/none", {}, dir, dir + "/out", 5});
       if (outcome.end != RunOutcome::End::NotStarted) return std::string("Run started nothing");
       // This must come before the output is read: a link still in place shows here as Link,
       // whereas ReadWholeFile would merely report a failed read.
       if (host.KindOf(dir + "/out", false) != EntryKind::Regular) {
         return std::string("the output is no file of its own");
       }
       if (const std::string wrong = ExpectRead(host.ReadWholeFile(dir + "/f"), "kept");
           !wrong.empty()) {
         return "the file the link led to: " + wrong;
       }
       // No program ran, so the new output file exists and is empty.
       return ExpectRead(host.ReadWholeFile(dir + "/out"), "");
     }},
};

}  // namespace

// Runs the whole table against one host and goes on after a failure, so a single report shows
// everything that is wrong. A case that passes leaves no trace in it. The case directories are not
// removed here, so the scratch directory must hold none from an earlier run.
ContractReport CheckContestHostContract(contest::ContestHost& host, const ContractWorld& world) {
  ContractReport report;
  int n = 0;
  for (const Case& c : kCases) {
    // Counted before anything can skip the case, so a case keeps its number whether or not others
    // are skipped: the first is case1 everywhere.
    const std::string dir = world.scratch + "/case" + std::to_string(++n);
    if (!host.MakeDirectory(dir)) {
      report.failures.push_back(std::string(c.name) + ": its directory was not made");
      continue;
    }
    if (c.needsLink) {
      // Whether this system makes links here at all.
      const std::string probe = dir + "/link-probe";
      // makeLink may be unset, so that is tested before it is called. A claim of success is not
      // enough either: the host under test must also see a link there.
      const bool made = world.makeLink && world.makeLink(probe, dir) &&
                        host.KindOf(probe, false) == EntryKind::Link;
      // Done whether or not the probe was made, since removing nothing is no failure, so that the
      // check starts in an empty directory. The probe leads to that same directory, so the link
      // alone must go.
      host.RemoveAll(probe);
      if (!made) {
        // Reported as skipped and not as failed, so a system without links can still meet the rest
        // of the contract while the report shows what was not tried.
        report.skipped.push_back(std::string(c.name) + ": this system makes no links here");
        continue;
      }
    }
    const std::string wrong = c.check(host, dir, world);
    if (!wrong.empty()) report.failures.push_back(std::string(c.name) + ": " + wrong);
  }
  return report;
}

}  // namespace ruv::testing
