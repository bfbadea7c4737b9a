// What the tests that run the built programs as processes share: the bytes
// of a file, the command of a program under test, and scratch directories.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ruv::testing {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path);
// Replaces the file's bytes; a failure fails the test.
void WriteBytes(const fs::path& path, const std::string& bytes);

// The command of a program under test: the words of the environment
// variable (a prefix and a path split on blanks, e.g. "wine
// ruv-grader.exe") when it is set and not empty, else the built program.
std::vector<std::string> CommandFrom(const char* variable, const char* builtPath);

// Closes every descriptor from first up; safe between fork and exec.
void CloseFrom(int first);

// Whether the child has ended, without waiting for it: its wait status and
// peak resident memory (KiB) are then set. A wait that fails counts as an
// end.
bool Ended(int pid, int& waitStatus, long& maxRssKb);

// A fresh directory under TMPDIR (else /tmp), that another user may reach,
// removed with everything in it.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "ruv-tests");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  void Put(const std::string& name, const std::string& bytes) const;

 private:
  fs::path path_;
};

}  // namespace ruv::testing
