// A host that hands every call on to another one, for a host that changes
// a few calls of another: it overrides those and forwards the rest.
#pragma once

#include "contest/host/contest_host.h"

namespace ruv::contest {

// Passes each call with its arguments to the wrapped host and returns that host's answer
// unchanged, so a derived class overrides just the calls it means to alter. An override is seen
// only by callers that go through the wrapper: when the wrapped host calls one of its own methods,
// it gets its own version. Apart from the reference to the wrapped host there is no state here.
class ForwardingContestHost : public ContestHost {
 public:
  // The host is held by reference and not owned, so it must outlive this object.
  explicit ForwardingContestHost(ContestHost& inner) : inner_(inner) {}

  EntryKind KindOf(const std::string& path, bool followLinks) override {
    return inner_.KindOf(path, followLinks);
  }
  std::string LookupFailure(const std::string& path) override { return inner_.LookupFailure(path); }
  std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path) override {
    return inner_.ListDirectory(path);
  }
  CopyResult CopyOneFile(const std::string& from, const std::string& to,
                         bool followLinks) override {
    return inner_.CopyOneFile(from, to, followLinks);
  }
  // A derived class that changes what CopyOneFile reads needs to change this as well, since the
  // interface promises the same sum from both for the same contents.
  CopyResult SumOfFile(const std::string& path) override { return inner_.SumOfFile(path); }
  Done MakeDirectory(const std::string& path) override { return inner_.MakeDirectory(path); }
  Done RenameEntry(const std::string& from, const std::string& to) override {
    return inner_.RenameEntry(from, to);
  }
  Done RemoveAll(const std::string& path) override { return inner_.RemoveAll(path); }
  FileBytes ReadWholeFile(const std::string& path) override { return inner_.ReadWholeFile(path); }
  Done WriteFileWhole(const std::string& path, const std::string& bytes) override {
    return inner_.WriteFileWhole(path, bytes);
  }
  Done AppendDurably(const std::string& path, const std::string& bytes) override {
    return inner_.AppendDurably(path, bytes);
  }
  Done WriteRunFile(const std::string& path, const std::string& bytes) override {
    return inner_.WriteRunFile(path, bytes);
  }
  std::string LinkTarget(const std::string& path) override { return inner_.LinkTarget(path); }
  std::string MakeScratchDirectory(std::string* reason) override {
    return inner_.MakeScratchDirectory(reason);
  }
  DirectoryChain WayUp(const std::string& directory) override { return inner_.WayUp(directory); }
  RunOutcome Run(const RunRequest& request) override { return inner_.Run(request); }
  std::string AbsolutePath(const std::string& path) override { return inner_.AbsolutePath(path); }
  std::string FindProgram(const std::string& name) override { return inner_.FindProgram(name); }
  std::string OwnDirectory() override { return inner_.OwnDirectory(); }
  unsigned ProcessorCount() override { return inner_.ProcessorCount(); }
  bool OutputIsTerminal() override { return inner_.OutputIsTerminal(); }
  bool Interrupted() override { return inner_.Interrupted(); }
  std::optional<std::string> Environment(const std::string& name) override {
    return inner_.Environment(name);
  }
  long long WallClock() override { return inner_.WallClock(); }
  double Now() override { return inner_.Now(); }
  // Threads and ticks are the wrapped host's, but work and tick still call whichever host they
  // captured, so overrides keep their effect inside them if that is the wrapper. An override may
  // then be entered from several threads at once, and state added by a derived class has to allow
  // for it.
  void RunSideBySide(unsigned count, const std::function<void(unsigned)>& work,
                     const std::function<void()>& tick) override {
    inner_.RunSideBySide(count, work, tick);
  }
  void WriteOutput(const std::string& text) override { inner_.WriteOutput(text); }
  void WriteError(const std::string& text) override { inner_.WriteError(text); }
  char Separator() override { return inner_.Separator(); }
  // The one forwarded call that has a default body in ContestHost. Were this override dropped, the
  // class would still compile, but the wrapper would answer "" even where the wrapped host names a
  // fault; the others are pure virtual, so leaving one out makes the class abstract.
  std::string CommandLineFault(const std::string& text) override {
    return inner_.CommandLineFault(text);
  }

 protected:
  // Protected so that an override can do its own part and then call the wrapped host for the rest.
  ContestHost& inner_;
};

}  // namespace ruv::contest
