// Opening the judge's files by their whole paths; every other call goes on
// to the read-ahead as it is.
#include "checker/judge_files.h"

#include <cstring>

namespace ruv {
namespace {

constexpr const char* ShortNames[] = {"<answer>", "<output>"};

}  // namespace

JudgeFilesPlatform::JudgeFilesPlatform(ReadAheadPlatform& next) : next_(next) {}

const char* JudgeFilesPlatform::NameOf(JudgeFile file) {
  return ShortNames[static_cast<uint8_t>(file)];
}

void JudgeFilesPlatform::Name(JudgeFile file, const char* path) {
  paths_[static_cast<uint8_t>(file)] = path;
}

void JudgeFilesPlatform::ReadAheadStandardInput() { next_.Serve(0); }

CommandTail JudgeFilesPlatform::GetCommandTail() { return next_.GetCommandTail(); }

void JudgeFilesPlatform::Exit(uint8_t status) {
  next_.Exit(status);
  __builtin_unreachable();
}

void JudgeFilesPlatform::WriteStandardText(const char* text, uint16_t count) {
  next_.WriteStandardText(text, count);
}

void JudgeFilesPlatform::InstallHandlers(BreakRoutine onBreak, DivideFaultRoutine onDivideFault) {
  next_.InstallHandlers(onBreak, onDivideFault);
}

void JudgeFilesPlatform::RestoreHandlers() { next_.RestoreHandlers(); }

uint32_t JudgeFilesPlatform::FreeStackBytes() { return next_.FreeStackBytes(); }

uint16_t JudgeFilesPlatform::Open(const char* name, OpenAccess access, uint16_t& handle) {
  for (uint8_t i = 0; i < FileCount; ++i) {
    if (paths_[i] != nullptr && std::strcmp(name, ShortNames[i]) == 0) {
      return next_.Open(paths_[i], access, handle);
    }
  }
  return next_.Open(name, access, handle);
}

uint16_t JudgeFilesPlatform::Exists(const char* name, bool& exists) {
  return next_.Exists(name, exists);
}

uint16_t JudgeFilesPlatform::CreateNew(const char* name, uint16_t& handle) {
  return next_.CreateNew(name, handle);
}

uint16_t JudgeFilesPlatform::Read(uint16_t handle, uint8_t* bytes, uint16_t count, uint16_t& got) {
  return next_.Read(handle, bytes, count, got);
}

uint16_t JudgeFilesPlatform::Write(uint16_t handle, const uint8_t* bytes, uint16_t count,
                                   uint16_t& written) {
  return next_.Write(handle, bytes, count, written);
}

uint16_t JudgeFilesPlatform::Seek(uint16_t handle, int32_t offset, SeekOrigin origin,
                                  uint32_t& position) {
  return next_.Seek(handle, offset, origin, position);
}

uint16_t JudgeFilesPlatform::Truncate(uint16_t handle) { return next_.Truncate(handle); }

uint16_t JudgeFilesPlatform::Lock(uint16_t handle) { return next_.Lock(handle); }

uint16_t JudgeFilesPlatform::Sync(uint16_t handle) { return next_.Sync(handle); }

uint16_t JudgeFilesPlatform::Identify(uint16_t handle, FileIdentity& identity) {
  return next_.Identify(handle, identity);
}

uint16_t JudgeFilesPlatform::IsCharacterDevice(uint16_t handle, bool& isDevice) {
  return next_.IsCharacterDevice(handle, isDevice);
}

bool JudgeFilesPlatform::IsRegularFile(uint16_t handle) { return next_.IsRegularFile(handle); }

uint16_t JudgeFilesPlatform::Close(uint16_t handle) { return next_.Close(handle); }

}  // namespace ruv
