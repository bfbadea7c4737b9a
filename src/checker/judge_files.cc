// Opening the judge's files by their whole paths; every other call goes on
// to the read-ahead as it is.
#include "checker/judge_files.h"

#include <cstring>

namespace ruv {
namespace {

constexpr const char* ShortNames[] = {"<answer>", "<output>"};

}  // namespace

JudgeFilesPlatform::JudgeFilesPlatform(ReadAheadPlatform& next)
    : ForwardingPlatform(static_cast<Platform&>(next)), readAhead_(next) {}

const char* JudgeFilesPlatform::NameOf(JudgeFile file) {
  return ShortNames[static_cast<uint8_t>(file)];
}

void JudgeFilesPlatform::Name(JudgeFile file, const char* path) {
  paths_[static_cast<uint8_t>(file)] = path;
}

void JudgeFilesPlatform::ReadAheadStandardInput() { readAhead_.Serve(0); }

uint16_t JudgeFilesPlatform::Open(const char* name, OpenAccess access, uint16_t& handle) {
  for (uint8_t i = 0; i < FileCount; ++i) {
    if (paths_[i] != nullptr && std::strcmp(name, ShortNames[i]) == 0) {
      return Next().Open(paths_[i], access, handle);
    }
  }
  return Next().Open(name, access, handle);
}

}  // namespace ruv
