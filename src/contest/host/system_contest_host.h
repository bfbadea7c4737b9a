// What the POSIX and the Win32 hosts do alike, written once over the few
// calls that each makes of its own system: a tree removed, a file read
// whole, a file written whole by way of a file aside, and work side by side
// on threads. Each host keeps the system calls alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "contest/host/contest_host.h"

namespace ruv::contest {

class SystemContestHost : public ContestHost {
 public:
  Done RemoveAll(const std::string& path) final;
  FileBytes ReadWholeFile(const std::string& path) final;
  Done WriteFileWhole(const std::string& path, const std::string& bytes) final;
  void RunSideBySide(unsigned count, const std::function<void(unsigned)>& work,
                     const std::function<void()>& tick) final;

 protected:
  // A file the system has opened: a descriptor, or a handle's value.
  using SystemFile = std::intptr_t;

  // What is at a path that is to go, a link never followed.
  struct ToRemove {
    enum What {
      Nothing,
      // A file, a link to one, or anything else that goes as one entry.
      File,
      // A directory, whose entries go first.
      Directory,
      // A link to a directory that the system removes as a directory,
      // never what it leads to (Windows).
      DirectoryLink,
      // Not known: the reason is the system's.
      Failed,
    };
    What what = Failed;
    std::string reason;
  };
  // What is at the path; a read-only file is made one that can go.
  virtual ToRemove LookBeforeRemoving(const std::string& path) = 0;
  virtual Done RemoveFile(const std::string& path) = 0;
  virtual Done RemoveEmptyDirectory(const std::string& path) = 0;

  // A file opened to be read, a link never followed: Regular, open; else
  // nothing is left open.
  struct OpenedToRead {
    enum What { Regular, Nothing, Link, NotRegular, Failed };
    What what = Failed;
    SystemFile file = -1;
    std::string reason;  // when failed
  };
  virtual OpenedToRead OpenToRead(const std::string& path) = 0;
  // Reads at most size bytes: how many (0 at the end), or -1 with the
  // reason.
  virtual long ReadSome(SystemFile file, char* buffer, size_t size, std::string* reason) = 0;
  virtual Done CloseFile(SystemFile file) = 0;

  // Makes the file aside for a file written whole, or cuts it to nothing,
  // never writing through a link there.
  virtual Done MakeAside(const std::string& aside, SystemFile* file) = 0;
  // Writes every byte and puts them on disk.
  virtual Done WriteDurably(SystemFile file, const std::string& bytes) = 0;
  // Renames the file aside over the one at the path.
  virtual Done PutInPlace(const std::string& aside, const std::string& path) = 0;
  // Puts that rename on disk, when the rename itself did not.
  virtual Done KeepRename(const std::string& path) = 0;

  // Called once every work side by side has returned.
  virtual void SideBySideEnded() {}
};

}  // namespace ruv::contest
