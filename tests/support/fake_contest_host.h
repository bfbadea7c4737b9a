// The contest runner's host in memory, for its unit tests: a tree of files
// and directories, graders that are functions of the test, a log of every
// call and of every file written, so that a test sees how each sheet
// reached its place, and planned faults, every one decided at one gate.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "contest/host/contest_host.h"

namespace ruv::testing {

struct FakeNode {
  contest::EntryKind kind = contest::EntryKind::Regular;
  std::string bytes;  // a file's bytes, a link's target
};

// What a grader does in its working directory of the fake: it reads and
// writes files of the fake through the host, and returns how it ended.
using FakeGrader = std::function<contest::RunOutcome(class FakeContestHost& host,
                                                     const contest::RunRequest& request)>;

class FakeContestHost final : public contest::ContestHost {
 public:
  // The calls of the host that can fail, as the log names them.
  enum class Op {
    KindOf,
    LookupFailure,
    ListDirectory,
    CopyOneFile,
    SumOfFile,
    MakeDirectory,
    RenameEntry,
    RemoveAll,
    ReadWholeFile,
    WriteFileWhole,
    AppendDurably,
    WriteRunFile,
    LinkTarget,
    MakeScratchDirectory,
    WayUp,
    Run,
    FindProgram,
  };
  struct Call {
    Op op;
    std::string path;  // the path the call is about (a copy's or rename's destination)
  };
  // The planned fault: call number `at` (counted from 1) fails with the
  // reason, and with `fromThenOn` every later call too. A failing call does
  // nothing and says what the real hosts say: KindOf finds nothing,
  // ListDirectory reads nothing, a copy is not written (or with
  // `copySourceFails` not read), a run has no output file, FindProgram
  // finds none.
  struct Fault {
    int at = 0;
    bool fromThenOn = false;
    std::string reason = "No space left on device";
    bool copySourceFails = false;
  };

  FakeContestHost();

  // Puts a file (its directories made too), a directory or a link.
  void PutFile(const std::string& path, const std::string& bytes);
  void PutDirectory(const std::string& path);
  void PutLink(const std::string& path, const std::string& target);
  const FakeNode* Find(const std::string& path) const;
  // What is at the path, a link not followed, outside the gate and its log.
  contest::EntryKind KindOfNode(const std::string& path) const;
  // A grader behaving as ruv-grader does on the files it is given.
  static contest::RunOutcome RealGrader(FakeContestHost& host, const contest::RunRequest& r);

  std::map<std::string, FakeNode> nodes;
  std::map<std::string, std::string> lookupFailures;
  FakeGrader grader = RealGrader;
  std::string graderPath = "/bin/ruv-grader";
  std::string currentDirectory = "/home";
  std::string output, error;
  // Every path written whole, and every other write, in order.
  std::vector<std::string> wholeWrites, otherWrites;
  // An interrupt comes as this run starts (counting from 1); 0 never.
  int interruptAtRun = 0;
  // The environment, and the time of day that WallClock gives.
  std::map<std::string, std::string> environment;
  long long wallClock = 1781429400;  // 2026-06-14 09:30 UTC
  int scratchesMade = 0;
  int runs = 0;
  bool interrupted = false;
  Fault fault;
  std::vector<Call> calls;

  int CallCount() const { return static_cast<int>(calls.size()); }
  static const char* NameOf(Op op);
  // The log, one call a line, for failure messages.
  std::string Log() const;

  contest::EntryKind KindOf(const std::string& path, bool followLinks) override;
  // A path named in lookupFailures fails with its reason; a failing call
  // cannot look, for the fault's reason.
  std::string LookupFailure(const std::string& path) override;
  std::optional<std::vector<contest::DirectoryEntry>> ListDirectory(
      const std::string& path) override;
  contest::CopyResult CopyOneFile(const std::string& from, const std::string& to,
                                  bool followLinks) override;
  contest::CopyResult SumOfFile(const std::string& path) override;
  contest::Done MakeDirectory(const std::string& path) override;
  contest::Done RenameEntry(const std::string& from, const std::string& to) override;
  contest::Done RemoveAll(const std::string& path) override;
  contest::FileBytes ReadWholeFile(const std::string& path) override;
  contest::Done WriteFileWhole(const std::string& path, const std::string& bytes) override;
  contest::Done WriteRunFile(const std::string& path, const std::string& bytes) override;
  std::string LinkTarget(const std::string& path) override;
  std::string MakeScratchDirectory(std::string* reason) override;
  // A directory's identity is its path with every link on the way followed
  // (a target taken from the link's directory unless a full path); a
  // failing call opens nothing.
  contest::DirectoryChain WayUp(const std::string& directory) override;
  contest::Done AppendDurably(const std::string& path, const std::string& bytes) override;
  contest::RunOutcome Run(const contest::RunRequest& request) override;
  std::string AbsolutePath(const std::string& path) override;
  std::string FindProgram(const std::string& name) override;
  std::string OwnDirectory() override { return "/bin"; }
  unsigned ProcessorCount() override { return 3; }
  bool OutputIsTerminal() override { return false; }
  bool Interrupted() override { return interrupted; }
  std::optional<std::string> Environment(const std::string& name) override;
  long long WallClock() override { return wallClock; }
  double Now() override { return 0; }
  void RunSideBySide(unsigned count, const std::function<void(unsigned)>& work,
                     const std::function<void()>& tick) override;
  void WriteOutput(const std::string& text) override { output += text; }
  void WriteError(const std::string& text) override { error += text; }
  char Separator() override { return '/'; }

 private:
  // The one gate of every call that can fail: logs it and tells whether the
  // planned fault strikes it.
  bool Fails(Op op, const std::string& path);
};

}  // namespace ruv::testing
