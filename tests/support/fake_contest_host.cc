// The contest runner's in-memory host.
#include "support/fake_contest_host.h"

#include <algorithm>

#include "contest/steps/graded_log.h"
#include "grader/test_points.h"

namespace ruv::testing {

using contest::CopyResult;
using contest::Done;
using contest::EntryKind;
using contest::FileBytes;
using contest::RunOutcome;

namespace {

// Whether a text begins, after blanks, with a whole number or ends, as the
// grader reads one (nothing reads as 0); else it ends its run with 106.
bool HoldsNumber(const std::string& text) {
  // A text of blanks alone passes, since nothing is found to test. Otherwise only the first
  // character after an optional sign decides: " -7" and "7x" pass, while "x7" and a lone "-" do
  // not.
  size_t i = text.find_first_not_of(" \t\r\n");
  if (i == std::string::npos) return true;
  if (text[i] == '-' || text[i] == '+') ++i;
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// "/home/a" gives "/home", and both "/tmp" and a name without a slash give "/". The root is thus
// its own parent, which PutDirectory and ListDirectory have to allow for.
std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

const char* FakeContestHost::NameOf(Op op) {
  switch (op) {
    case Op::KindOf: return "KindOf";
    case Op::LookupFailure: return "LookupFailure";
    case Op::ListDirectory: return "ListDirectory";
    case Op::CopyOneFile: return "CopyOneFile";
    case Op::SumOfFile: return "SumOfFile";
    case Op::MakeDirectory: return "MakeDirectory";
    case Op::RenameEntry: return "RenameEntry";
    case Op::RemoveAll: return "RemoveAll";
    case Op::ReadWholeFile: return "ReadWholeFile";
    case Op::WriteFileWhole: return "WriteFileWhole";
    case Op::AppendDurably: return "AppendDurably";
    case Op::WriteRunFile: return "WriteRunFile";
    case Op::LinkTarget: return "LinkTarget";
    case Op::MakeScratchDirectory: return "MakeScratchDirectory";
    case Op::WayUp: return "WayUp";
    case Op::Run: return "Run";
    case Op::FindProgram: return "FindProgram";
  }
  return "?";
}

// Numbers start at 1, as fault.at counts them, so the number of a logged line can be planned as
// the next fault.
std::string FakeContestHost::Log() const {
  std::string log;
  for (size_t i = 0; i < calls.size(); ++i) {
    log += std::to_string(i + 1) + " " + NameOf(calls[i].op) + " " + calls[i].path + "\n";
  }
  return log;
}

bool FakeContestHost::Fails(Op op, const std::string& path) {
  calls.push_back({op, path});
  const int n = CallCount();
  return fault.at > 0 && (n == fault.at || (fault.fromThenOn && n > fault.at));
}

FakeContestHost::FakeContestHost() {
  // The root has to be there first: PutDirectory stops at "/" without making it, and every check
  // of a parent directory ends in a lookup here. The directories are made from the values the
  // members have at construction, so a test that changes currentDirectory later must put that
  // directory itself.
  nodes["/"] = {EntryKind::Directory, ""};
  PutDirectory(currentDirectory);
  PutDirectory("/tmp");
  PutFile(graderPath, "grader");
}

// Makes the missing parents first, by recursion that ends at the root or at the first path already
// present. Whatever stands at such a path is left as it is, even a file or a link.
void FakeContestHost::PutDirectory(const std::string& path) {
  if (path == "/" || nodes.count(path) != 0) return;
  PutDirectory(ParentOf(path));
  nodes[path] = {EntryKind::Directory, ""};
}

// The Put methods bypass the gate, so laying out a world neither adds to the log nor moves the
// call a fault is planned for. An entry already at the path is replaced.
void FakeContestHost::PutFile(const std::string& path, const std::string& bytes) {
  PutDirectory(ParentOf(path));
  nodes[path] = {EntryKind::Regular, bytes};
}

void FakeContestHost::PutLink(const std::string& path, const std::string& target) {
  PutDirectory(ParentOf(path));
  nodes[path] = {EntryKind::Link, target};
}

EntryKind FakeContestHost::KindOfNode(const std::string& path) const {
  const FakeNode* node = Find(path);
  return node == nullptr ? EntryKind::Missing : node->kind;
}

// The pointer leads into the map. Inserting other entries leaves it valid, but erasing this one
// ends it, so callers that erase must copy the node first.
const FakeNode* FakeContestHost::Find(const std::string& path) const {
  const auto it = nodes.find(path);
  return it == nodes.end() ? nullptr : &it->second;
}

EntryKind FakeContestHost::KindOf(const std::string& path, bool followLinks) {
  if (Fails(Op::KindOf, path)) return EntryKind::Missing;
  // A link whose target is not there counts as Missing when links are followed, but as a Link when
  // they are not. Targets are looked up as they are written, so here they need to be full paths.
  const FakeNode* node = Find(path);
  if (node == nullptr) return EntryKind::Missing;
  while (followLinks && node != nullptr && node->kind == EntryKind::Link) node = Find(node->bytes);
  if (node == nullptr) return EntryKind::Missing;
  return node->kind;
}

std::string FakeContestHost::LookupFailure(const std::string& path) {
  if (Fails(Op::LookupFailure, path)) return fault.reason;
  const auto it = lookupFailures.find(path);
  return it == lookupFailures.end() ? "" : it->second;
}

std::optional<std::vector<contest::DirectoryEntry>> FakeContestHost::ListDirectory(
    const std::string& path) {
  if (Fails(Op::ListDirectory, path)) return std::nullopt;
  const FakeNode* node = Find(path);
  // A link to a directory is not followed and gives no listing, unlike an empty directory, which
  // gives an empty one.
  if (node == nullptr || node->kind != EntryKind::Directory) return std::nullopt;
  std::vector<contest::DirectoryEntry> entries;
  // Backwards, so that nothing relies on the order of a listing.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    // Only direct children are taken: for "/home", "/home/a" is listed and "/home/a/b" is not. The
    // root is left out by name because ParentOf gives "/" for it, and it would otherwise list
    // itself.
    if (it->first != "/" && ParentOf(it->first) == path) {
      entries.push_back({it->first.substr(it->first.rfind('/') + 1), it->second.kind});
    }
  }
  return entries;
}

CopyResult FakeContestHost::CopyOneFile(const std::string& from, const std::string& to,
                                        bool followLinks) {
  // The gate is told the destination, even when the planned fault is then reported as a source
  // that was not read.
  if (Fails(Op::CopyOneFile, to)) {
    return {fault.copySourceFails ? CopyResult::NotRead : CopyResult::NotWritten, fault.reason};
  }
  const FakeNode* node = Find(from);
  // With followLinks off, the first link ends the copy before anything is written. With it on, the
  // chain is walked to its end, and a broken chain is reported as a source not read.
  while (node != nullptr && node->kind == EntryKind::Link) {
    if (!followLinks) return {CopyResult::Link, ""};
    node = Find(node->bytes);
  }
  if (node == nullptr) return {CopyResult::NotRead, "No such file or directory"};
  if (node->kind != EntryKind::Regular) return {CopyResult::NotRegular, ""};
  if (KindOfNode(ParentOf(to)) != EntryKind::Directory) {
    return {CopyResult::NotWritten, "No such file or directory"};
  }
  // The bytes are taken out before the destination is written, so the sum is of what was read,
  // even if both paths name the same entry.
  const std::string bytes = node->bytes;
  nodes[to] = {EntryKind::Regular, bytes};
  otherWrites.push_back(to);
  return {CopyResult::Copied, "", contest::CheckSum(bytes)};
}

CopyResult FakeContestHost::SumOfFile(const std::string& path) {
  if (Fails(Op::SumOfFile, path)) return {CopyResult::NotRead, fault.reason};
  const FakeNode* node = Find(path);
  if (node == nullptr) return {CopyResult::NotRead, "No such file or directory"};
  if (node->kind == EntryKind::Link) return {CopyResult::Link, ""};
  if (node->kind != EntryKind::Regular) return {CopyResult::NotRegular, ""};
  // Success is reported as Copied, with the sum CopyOneFile would give for the same bytes, so the
  // two results can be compared directly. Nothing is written and no write is recorded.
  return {CopyResult::Copied, "", contest::CheckSum(node->bytes)};
}

Done FakeContestHost::MakeDirectory(const std::string& path) {
  if (Fails(Op::MakeDirectory, path)) return Done::No(fault.reason);
  // Any entry at the path refuses the call, a directory included, and parents are not made here as
  // they are in PutDirectory.
  if (Find(path) != nullptr) return Done::No("File exists");
  if (KindOfNode(ParentOf(path)) != EntryKind::Directory) {
    return Done::No("No such file or directory");
  }
  nodes[path] = {EntryKind::Directory, ""};
  return Done::Yes();
}

// Files and links move as one entry and replace what is at the destination. A directory has its
// whole subtree renamed and is refused if anything is at the destination.
Done FakeContestHost::RenameEntry(const std::string& from, const std::string& to) {
  if (Fails(Op::RenameEntry, to)) return Done::No(fault.reason);
  const FakeNode* node = Find(from);
  if (node == nullptr || KindOfNode(ParentOf(to)) != EntryKind::Directory) {
    return Done::No("No such file or directory");
  }
  if (node->kind == EntryKind::Directory) {
    // A directory moves with everything in it, to where nothing is.
    if (Find(to) != nullptr) return Done::No("Directory not empty");
    // The renamed entries are gathered apart and inserted after the walk, so that the walk cannot
    // meet names it has just made. The slash in the comparison keeps "/ab" out of a move of "/a".
    // Moving "/a" to "/b" turns "/a/x" into "/b" plus "/x".
    std::map<std::string, FakeNode> moved;
    for (auto it = nodes.begin(); it != nodes.end();) {
      if (it->first == from || it->first.compare(0, from.size() + 1, from + "/") == 0) {
        moved[to + it->first.substr(from.size())] = it->second;
        it = nodes.erase(it);
      } else {
        ++it;
      }
    }
    nodes.insert(moved.begin(), moved.end());
    return Done::Yes();
  }
  // The node is copied since erasing ends what the pointer leads to. Erasing before writing also
  // lets a rename of a file onto itself keep the entry.
  const FakeNode moved = *node;
  nodes.erase(from);
  nodes[to] = moved;
  return Done::Yes();
}

contest::Done FakeContestHost::RemoveAll(const std::string& path) {
  if (Fails(Op::RemoveAll, path)) return contest::Done::No(fault.reason);
  // Removes the path and all that lies under it, without following links. A path that is not there
  // is a success, as nothing is left to remove.
  for (auto it = nodes.begin(); it != nodes.end();) {
    if (it->first == path || it->first.compare(0, path.size() + 1, path + "/") == 0) {
      it = nodes.erase(it);
    } else {
      ++it;
    }
  }
  return contest::Done::Yes();
}

FileBytes FakeContestHost::ReadWholeFile(const std::string& path) {
  if (Fails(Op::ReadWholeFile, path)) return {FileBytes::Failed, "", fault.reason};
  const FakeNode* node = Find(path);
  // Missing carries no reason, because an absent file is an answer and not a failure. A link is
  // refused even when its target is a regular file.
  if (node == nullptr) return {FileBytes::Missing, "", ""};
  if (node->kind == EntryKind::Link) return {FileBytes::Failed, "", "it is a symbolic link"};
  if (node->kind != EntryKind::Regular) return {FileBytes::Failed, "", "it is not a regular file"};
  return {FileBytes::Read, node->bytes, ""};
}

Done FakeContestHost::WriteFileWhole(const std::string& path, const std::string& bytes) {
  if (Fails(Op::WriteFileWhole, path)) return Done::No(fault.reason);
  if (KindOfNode(ParentOf(path)) != EntryKind::Directory) {
    return Done::No("No such file or directory");
  }
  nodes[path] = {EntryKind::Regular, bytes};
  // Recorded apart from the writes of the other methods, so a test can tell from the two lists
  // which way a file reached its place.
  wholeWrites.push_back(path);
  return Done::Yes();
}

Done FakeContestHost::WriteRunFile(const std::string& path, const std::string& bytes) {
  if (Fails(Op::WriteRunFile, path)) return Done::No(fault.reason);
  // The directory is refused before the entry is replaced. A link at the path is not followed: the
  // link itself becomes the regular file.
  if (KindOfNode(path) == EntryKind::Directory) return Done::No("Is a directory");
  if (KindOfNode(ParentOf(path)) != EntryKind::Directory) {
    return Done::No("No such file or directory");
  }
  nodes[path] = {EntryKind::Regular, bytes};
  otherWrites.push_back(path);
  return Done::Yes();
}

std::string FakeContestHost::LinkTarget(const std::string& path) {
  if (Fails(Op::LinkTarget, path)) return "";
  const FakeNode* node = Find(path);
  // An empty text stands for a failed call, a missing path and an entry that is no link alike.
  return node != nullptr && node->kind == EntryKind::Link ? node->bytes : "";
}

std::string FakeContestHost::MakeScratchDirectory(std::string* reason) {
  // The number is used up before the gate, so a failed call still counts: if the first fails, the
  // next makes "/tmp/scratch-2".
  const std::string path = "/tmp/scratch-" + std::to_string(++scratchesMade);
  if (Fails(Op::MakeScratchDirectory, path)) {
    *reason = "\"/tmp\": " + fault.reason;
    return "";
  }
  if (Find(path) != nullptr) {
    *reason = "\"/tmp\": File exists";
    return "";
  }
  nodes[path] = {EntryKind::Directory, ""};
  return path;
}

contest::DirectoryChain FakeContestHost::WayUp(const std::string& directory) {
  if (Fails(Op::WayUp, directory)) return {{}, fault.reason};
  // The path followed name by name, a link's target taking its place.
  std::string real;
  // Starts after the leading slash, so the directory must be a full path. The text real holds the
  // directories passed so far with links resolved, and is empty at the root.
  size_t at = 1;
  int links = 0;
  std::string rest = directory;
  while (at <= rest.size()) {
    const size_t slash = std::min(rest.find('/', at), rest.size());
    const std::string name = rest.substr(at, slash - at);
    at = slash + 1;
    if (name.empty() || name == ".") continue;
    // Goes up from the resolved path, so ".." after a link leads to the parent of the link's
    // target. At the root it stays there.
    if (name == "..") {
      real = real.empty() ? "" : real.substr(0, real.rfind('/'));
      continue;
    }
    const std::string next = real + "/" + name;
    const FakeNode* node = Find(next);
    if (node == nullptr) return {{}, "No such file or directory"};
    if (node->kind == EntryKind::Link) {
      // Bounds the walk, so links that lead round in a circle end at the 41st with a reason.
      if (++links > 40) return {{}, "Too many levels of symbolic links"};
      const std::string& target = node->bytes;
      // The target replaces the link and what followed it is kept. For "/home/l/x" with l leading
      // to "/data" the rest becomes "/data/x"; with l leading to "d" it becomes "/home/d/x". The
      // walk then restarts at the root, as the target may hold links too.
      rest = (!target.empty() && target[0] == '/' ? target : real + "/" + target) +
             rest.substr(std::min(slash, rest.size()));
      real.clear();
      at = 1;
      continue;
    }
    if (node->kind != EntryKind::Directory) return {{}, "Not a directory"};
    real = next;
  }
  contest::DirectoryChain chain;
  // Lists the directory first and the root last: "/a/b" gives "/a/b", "/a" and "/".
  for (;;) {
    chain.identities.push_back(real.empty() ? "/" : real);
    if (real.empty()) return chain;
    real = real.substr(0, real.rfind('/'));
  }
}

// Takes no part in the gate or the log. A variable set to an empty text is returned as such, apart
// from one that is not set.
std::optional<std::string> FakeContestHost::Environment(const std::string& name) {
  const auto it = environment.find(name);
  return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
}

Done FakeContestHost::AppendDurably(const std::string& path, const std::string& bytes) {
  if (Fails(Op::AppendDurably, path)) return Done::No(fault.reason);
  if (KindOfNode(ParentOf(path)) != EntryKind::Directory) {
    return Done::No("No such file or directory");
  }
  // The subscript makes an empty regular file when there is none, so the first append also creates
  // it.
  nodes[path].bytes += bytes;
  otherWrites.push_back(path);
  return Done::Yes();
}

RunOutcome FakeContestHost::Run(const contest::RunRequest& request) {
  if (Fails(Op::Run, request.outputPath)) {
    return {RunOutcome::End::NoOutputFile, 0, fault.reason};
  }
  if (KindOfNode(ParentOf(request.outputPath)) != EntryKind::Directory) {
    return {RunOutcome::End::NoOutputFile, 0, "No such file or directory"};
  }
  // The output file is made or emptied before the program is looked at, so it exists even after an
  // outcome of NotStarted. Such a run is counted in runs as well.
  nodes[request.outputPath] = {EntryKind::Regular, ""};
  ++runs;
  // Only raises the flag; this run still goes on to its grader. The count starts at 1, so 0
  // matches no run.
  if (runs == interruptAtRun) interrupted = true;
  if (request.program != graderPath) {
    return {RunOutcome::End::NotStarted, 0, "No such file or directory"};
  }
  return grader(*this, request);
}

RunOutcome FakeContestHost::RealGrader(FakeContestHost& host, const contest::RunRequest& r) {
  const std::string& test = r.arguments.at(0);
  const std::string dir = r.workingDirectory + "/";
  // This reference and the node pointers below stay valid while further entries are added, because
  // a map does not move its nodes.
  std::string& printed = host.nodes[r.outputPath].bytes;
  const FakeNode* reference = host.Find(dir + test + ".OUT");
  // The reference is checked first, then the answer's number, then the reference's. The order
  // decides which message a directory with several troubles gets, and these early ends leave the
  // score file untouched.
  if (reference == nullptr) {
    printed = "Runtime error 002 at 0000:0066.\r\n";
    return {RunOutcome::End::Exited, 2, ""};
  }
  const FakeNode* answer = host.Find(dir + "ruv.out");
  if (answer != nullptr && !HoldsNumber(answer->bytes)) {
    printed = "Runtime error 106 at 0000:0113.\r\n";
    return {RunOutcome::End::Exited, 106, ""};
  }
  if (answer != nullptr && !HoldsNumber(reference->bytes)) {
    printed = "Runtime error 106 at 0000:0139.\r\n";
    return {RunOutcome::End::Exited, 106, ""};
  }
  std::string& score = host.nodes[dir + "PUNCTAJ.TXT"].bytes;
  int points = 0;
  if (answer == nullptr) {
    printed = "Fisierul de iesire ruv.out  ABSENT! - 0 puncte\r\n";
  } else if (answer->bytes == reference->bytes) {
    // The first character of the test's name is the index, so test "3" earns TestPoints[3]. The
    // points are given only when the answer equals the reference byte for byte.
    points = TestPoints[test[0] - '0'];
    printed = "CONCURENT: " + r.arguments.at(1) + "\r\nTESTUL " + test + " CORECT - " +
              std::to_string(points) + " puncte\r\n";
  } else {
    printed = "Test " + test + " INCORECT 0 puncte\r\nNr obtinut    Tu:1\r\n              OK:2\r\n";
  }
  // Appended, so the scores of successive tests gather in one file. A missing or wrong answer
  // still adds its line with 0.
  score += std::to_string(points) + "\r\n";
  return {RunOutcome::End::Exited, 0, ""};
}

// Joins texts only: links, ".." and the existence of the path are not looked at. With the current
// directory "/home", "a" gives "/home/a".
std::string FakeContestHost::AbsolutePath(const std::string& path) {
  if (path == ".") return currentDirectory;
  return !path.empty() && path[0] == '/' ? path : currentDirectory + "/" + path;
}

std::string FakeContestHost::FindProgram(const std::string& name) {
  // The log holds the name as asked for, not the path tried.
  if (Fails(Op::FindProgram, name)) return "";
  const std::string path =
      name.find('/') != std::string::npos ? AbsolutePath(name) : "/bin/" + name;
  const FakeNode* node = Find(path);
  while (node != nullptr && node->kind == EntryKind::Link) node = Find(node->bytes);
  // Links are followed only to check that a regular file is at the end; the path returned is still
  // that of the link.
  return node != nullptr && node->kind == EntryKind::Regular ? path : "";
}

void FakeContestHost::RunSideBySide(unsigned count, const std::function<void(unsigned)>& work,
                                    const std::function<void()>& tick) {
  // One after the other: the fake is not made for threads.
  for (unsigned i = 0; i < count; ++i) work(i);
  tick();
}

}  // namespace ruv::testing
