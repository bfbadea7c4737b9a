// The files a judge names on a checker's command line, opened by their whole
// paths.
//
// A TextFile keeps 79 characters of its name, and a judge's paths are often
// longer (an absolute path into the judge's work area). So the checker binds
// each answer's TextFile to a short name of its own, and this host, in
// front of the read-ahead, opens the judge's whole path in its place. Every
// other call goes on as it is.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/read_ahead.h"

namespace ruv {

enum class JudgeFile : uint8_t { Answer, Output };

class JudgeFilesPlatform final : public Platform {
 public:
  explicit JudgeFilesPlatform(ReadAheadPlatform& next);

  // The short name that a TextFile is bound to for the file.
  static const char* NameOf(JudgeFile file);
  // The path that opening the file's short name opens; the text is the
  // caller's and must outlive the opens.
  void Name(JudgeFile file, const char* path);
  // Reads ahead from standard input, which a checker hands to no one.
  void ReadAheadStandardInput();

  CommandTail GetCommandTail() override;
  [[noreturn]] void Exit(uint8_t status) override;
  void WriteStandardText(const char* text, uint16_t count) override;
  void InstallHandlers(BreakRoutine onBreak, DivideFaultRoutine onDivideFault) override;
  void RestoreHandlers() override;
  uint32_t FreeStackBytes() override;
  uint16_t Open(const char* name, OpenAccess access, uint16_t& handle) override;
  uint16_t Exists(const char* name, bool& exists) override;
  uint16_t CreateNew(const char* name, uint16_t& handle) override;
  uint16_t Read(uint16_t handle, uint8_t* bytes, uint16_t count, uint16_t& got) override;
  uint16_t Write(uint16_t handle, const uint8_t* bytes, uint16_t count, uint16_t& written) override;
  uint16_t Seek(uint16_t handle, int32_t offset, SeekOrigin origin, uint32_t& position) override;
  uint16_t Truncate(uint16_t handle) override;
  uint16_t Lock(uint16_t handle) override;
  uint16_t Sync(uint16_t handle) override;
  uint16_t Identify(uint16_t handle, FileIdentity& identity) override;
  uint16_t IsCharacterDevice(uint16_t handle, bool& isDevice) override;
  bool IsRegularFile(uint16_t handle) override;
  uint16_t Close(uint16_t handle) override;

 private:
  static constexpr uint8_t FileCount = 2;

  ReadAheadPlatform& next_;
  const char* paths_[FileCount] = {};
};

}  // namespace ruv
