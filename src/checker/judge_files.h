// The files a judge names on a checker's command line, opened by their whole
// paths.
//
// A TextFile keeps 79 characters of its name, and a judge's paths are often
// longer (an absolute path into the judge's work area). So the checker binds
// each answer's TextFile to a short name of its own, and this host, in
// front of the read-ahead, opens the judge's whole path in its place. Every
// other call goes on as it is (ForwardingPlatform).
#pragma once

#include <cstdint>

#include "platform/forwarding_platform.h"
#include "platform/platform.h"
#include "platform/read_ahead.h"

namespace ruv {

enum class JudgeFile : uint8_t { Answer, Output };

class JudgeFilesPlatform final : public ForwardingPlatform {
 public:
  explicit JudgeFilesPlatform(ReadAheadPlatform& next);

  // The short name that a TextFile is bound to for the file.
  static const char* NameOf(JudgeFile file);
  // The path that opening the file's short name opens; the text is the
  // caller's and must outlive the opens.
  void Name(JudgeFile file, const char* path);
  // Reads ahead from standard input, which a checker hands to no one.
  void ReadAheadStandardInput();

  uint16_t Open(const char* name, OpenAccess access, uint16_t& handle) override;

 private:
  static constexpr uint8_t FileCount = 2;

  ReadAheadPlatform& readAhead_;
  const char* paths_[FileCount] = {};
};

}  // namespace ruv
