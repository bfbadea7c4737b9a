// Files, commands and scratch directories of the tests that run programs.
#include "support/program_runs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ruv::testing {

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.good()) ADD_FAILURE() << "cannot write " << path;
}

std::vector<std::string> CommandFrom(const char* variable, const char* builtPath) {
  std::vector<std::string> words;
  if (const char* env = std::getenv(variable); env != nullptr && *env != '\0') {
    std::istringstream in(env);
    for (std::string word; in >> word;) words.push_back(word);
  }
  if (words.empty()) words.push_back(builtPath);
  return words;
}

void CloseFrom(int first) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, first, ~0U, 0) == 0) return;
#endif
  const long last = sysconf(_SC_OPEN_MAX);
  for (long fd = first; fd < (last > 0 && last < 65536 ? last : 65536); ++fd) {
    close(static_cast<int>(fd));
  }
}

bool Ended(int pid, int& waitStatus, long& maxRssKb) {
  rusage usage{};
  const pid_t done = wait4(pid, &waitStatus, WNOHANG, &usage);
  if (done == pid) maxRssKb = usage.ru_maxrss;
  return done == pid || (done < 0 && errno != EINTR);
}

ScratchDir::ScratchDir(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return;
  }
  path_ = pattern;
  fs::permissions(path_, fs::perms(0755));
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

void ScratchDir::Put(const std::string& name, const std::string& bytes) const {
  WriteBytes(path_ / name, bytes);
}

}  // namespace ruv::testing
