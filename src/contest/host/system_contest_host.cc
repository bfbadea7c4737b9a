// The real hosts' shared sequences.
#include "contest/host/system_contest_host.h"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

namespace ruv::contest {

// Removes a file, or a directory with everything in it; the reason of the
// first removal that failed.
Done SystemContestHost::RemoveAll(const std::string& path) {
  const ToRemove found = LookBeforeRemoving(path);
  switch (found.what) {
    case ToRemove::Nothing: return Done::Yes();
    case ToRemove::Failed: return Done::No(found.reason);
    case ToRemove::File: return RemoveFile(path);
    case ToRemove::Directory:
    case ToRemove::DirectoryLink: break;
  }
  Done first = Done::Yes();
  if (found.what == ToRemove::Directory) {
    if (auto entries = ListDirectory(path)) {
      for (const DirectoryEntry& e : *entries) {
        if (Done removed = RemoveAll(path + "/" + e.name); !removed && first) first = removed;
      }
    }
  }
  Done gone = RemoveEmptyDirectory(path);
  if (gone) return gone;
  // What kept the directory from going, rather than that it is not empty.
  return first ? gone : first;
}

FileBytes SystemContestHost::ReadWholeFile(const std::string& path) {
  FileBytes file;
  const OpenedToRead opened = OpenToRead(path);
  switch (opened.what) {
    case OpenedToRead::Nothing: file.status = FileBytes::Missing; return file;
    case OpenedToRead::Link: file.reason = "it is a symbolic link"; return file;
    case OpenedToRead::NotRegular: file.reason = "it is not a regular file"; return file;
    case OpenedToRead::Failed: file.reason = opened.reason; return file;
    case OpenedToRead::Regular: break;
  }
  std::vector<char> buffer(65536);
  for (;;) {
    const long n = ReadSome(opened.file, buffer.data(), buffer.size(), &file.reason);
    if (n <= 0) break;
    file.bytes.append(buffer.data(), static_cast<size_t>(n));
  }
  if (file.reason.empty()) file.status = FileBytes::Read;
  CloseFile(opened.file);
  if (file.status != FileBytes::Read) file.bytes.clear();
  return file;
}

// Written aside, put on disk, then renamed, the rename put on disk too; the
// file aside goes when any step fails.
Done SystemContestHost::WriteFileWhole(const std::string& path, const std::string& bytes) {
  const std::string aside = path + ".part";
  SystemFile file = -1;
  if (Done made = MakeAside(aside, &file); !made) return made;
  Done done = WriteDurably(file, bytes);
  if (Done closed = CloseFile(file); !closed && done) done = closed;
  if (done) done = PutInPlace(aside, path);
  if (!done) {
    RemoveFile(aside);
    return done;
  }
  return KeepRename(path);
}

// A work the system gives no thread for is done on the caller's thread once
// every thread has returned, when nothing else runs (the POSIX host's runs
// started on the caller's thread are the check's alone): then the others
// have graded its share, unless none could be started.
void SystemContestHost::RunSideBySide(unsigned count, const std::function<void(unsigned)>& work,
                                      const std::function<void()>& tick) {
  std::atomic<unsigned> running{count};
  std::vector<std::thread> threads;
  std::vector<unsigned> threadless;
  for (unsigned i = 0; i < count; ++i) {
    try {
      threads.emplace_back([&, i] {
        work(i);
        --running;
      });
    } catch (const std::system_error&) {
      threadless.push_back(i);
      --running;
    }
  }
  // The tick about five times a second.
  while (running.load() > 0) {
    tick();
    for (int k = 0; k < 20 && running.load() > 0; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  for (std::thread& t : threads) t.join();
  for (unsigned i : threadless) work(i);
  SideBySideEnded();
}

}  // namespace ruv::contest
