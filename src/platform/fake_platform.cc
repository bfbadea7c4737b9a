// The in-memory host: every call passes one gate that logs it and fires the
// planned fault.
#include "platform/fake_platform.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace ruv {

// Runs a program against files held in memory, so that a test can plan a failure at a given call.
// Run makes the host current and calls the program; Exit jumps back into Run, which returns the
// status. The file services first pass Gate and return its code, if any, before they touch a file
// or a handle; a failure found later goes through Finish, so that the log holds the code the
// caller got. Open and CreateNew enter handles in handles_, where the other services look up name
// and position.
int FakePlatform::Run(void (*program)()) { return Run(program, *this); }

// The front may be a host that forwards to this one. It stays the host in use after the return, so
// it must outlive later calls of Host(). A program that returns without calling Exit leaves the
// status at -1.
int FakePlatform::Run(void (*program)(), Platform& front) {
  UseHost(front);
  exitStatus = -1;
  running_ = true;
  if (setjmp(exitJump_) == 0) program();
  running_ = false;
  return exitStatus;
}

const char* FakePlatform::NameOf(Op op) {
  switch (op) {
    case Op::Open: return "Open";
    case Op::Exists: return "Exists";
    case Op::CreateNew: return "CreateNew";
    case Op::Read: return "Read";
    case Op::Write: return "Write";
    case Op::Seek: return "Seek";
    case Op::Truncate: return "Truncate";
    case Op::Lock: return "Lock";
    case Op::Sync: return "Sync";
    case Op::Identify: return "Identify";
    case Op::DeviceQuery: return "DeviceQuery";
    case Op::Close: return "Close";
    case Op::StandardText: return "StandardText";
  }
  return "?";
}

// Calls are numbered from 1, and a logged failure shows after the arrow: "2 Read 'a' h5 100 -> 6"
// is a read of 100 bytes that got error 6.
std::string FakePlatform::Log() const {
  std::ostringstream out;
  for (size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    out << (i + 1) << ' ' << NameOf(c.op) << " '" << c.name << "' h" << c.handle << ' ' << c.amount
        << " -> " << c.result << '\n';
  }
  return out.str();
}

size_t FakePlatform::CountOf(Op op) const {
  return static_cast<size_t>(
      std::count_if(calls.begin(), calls.end(), [op](const Call& c) { return c.op == op; }));
}

// The call is logged before anything can stop it. The order matters: a planned file appears first,
// then the break fires, then the fault is returned.
uint16_t FakePlatform::Gate(Op op, const std::string& name, uint16_t handle, int64_t amount) {
  calls.push_back({op, name, handle, amount, 0});
  const uint32_t number = CallCount();
  // The file is there before the call does its work, as if another program had just made it: a
  // CreateNew of that name at this very call gives 80.
  if (number == appearAt) files[appearing].bytes = appearingBytes;
  // A breakAt of 0 plans no break; without the test for it, breaksFromThenOn would fire at every
  // call, as each number is above 0.
  const bool breaking = number == breakAt || (breaksFromThenOn && breakAt != 0 && number > breakAt);
  if (breaking && handlersInstalled && breakRoutine != nullptr) {
    breakRoutine();
  }
  if (fault.at != 0 && (number == fault.at || (fault.fromThenOn && number > fault.at))) {
    // A critical error takes precedence over the plain code: error 34 gives 150 + 34 % 32 = 152.
    if (fault.critical)
      return Finish(static_cast<uint16_t>(DosCriticalErrorBase + *fault.critical % 32));
    return Finish(fault.code);
  }
  return 0;
}

// Writes to the last logged call, so it may be used only after Gate and before another call is
// logged.
uint16_t FakePlatform::Finish(uint16_t code) {
  calls.back().result = code;
  return code;
}

std::string FakePlatform::NameOfHandle(uint16_t handle) const {
  auto open = handles_.find(handle);
  return open == handles_.end() ? std::string() : open->second.name;
}

// A longer tail is cut to 127 bytes. The characters are not copied, so they last only as long as
// commandTail is unchanged.
CommandTail FakePlatform::GetCommandTail() {
  return {commandTail.data(), static_cast<uint8_t>(std::min<size_t>(commandTail.size(), 127))};
}

void FakePlatform::Exit(uint8_t status) {
  exitStatus = status;
  // The jump is valid only while Run's frame is live, which running_ tells. It makes setjmp give
  // 1, so the program is not started again.
  if (running_) longjmp(exitJump_, 1);
  ::_exit(status);
}

// A fault drops the whole text, and the caller is not told.
void FakePlatform::WriteStandardText(const char* text, uint16_t count) {
  if (Gate(Op::StandardText, "", 1, count) == 0) standardOutput.append(text, count);
}

void FakePlatform::InstallHandlers(BreakRoutine onBreak, DivideFaultRoutine onDivideFault) {
  breakRoutine = onBreak;
  divideFaultRoutine = onDivideFault;
  handlersInstalled = true;
}

void FakePlatform::RestoreHandlers() {
  breakRoutine = nullptr;
  divideFaultRoutine = nullptr;
  handlersInstalled = false;
}

uint32_t FakePlatform::FreeStackBytes() { return freeStack; }

uint16_t FakePlatform::Open(const char* name, OpenAccess access, uint16_t& handle) {
  const bool write = access == OpenAccess::ReadWrite;
  if (uint16_t code = Gate(Op::Open, name, 0, static_cast<int64_t>(access))) return code;
  auto found = files.find(name);
  if (found == files.end()) return Finish(DosFileNotFound);
  if (found->second.directory || (write && found->second.readOnly)) {
    return Finish(DosAccessDenied);
  }
  // Numbers count up and are not given back at the close, so a stale handle does not reach a file
  // opened next.
  handle = nextHandle_++;
  handles_[handle] = {name, 0, write};
  // Gate logged the call with handle 0, before the number was known.
  calls.back().handle = handle;
  return 0;
}

uint16_t FakePlatform::Exists(const char* name, bool& exists) {
  exists = false;
  if (uint16_t code = Gate(Op::Exists, name, 0, 0)) return code;
  exists = files.count(name) != 0;
  return 0;
}

uint16_t FakePlatform::CreateNew(const char* name, uint16_t& handle) {
  if (uint16_t code = Gate(Op::CreateNew, name, 0, 0)) return code;
  if (files.count(name) != 0) return Finish(DosFileExists);
  files[name] = File{};
  handle = nextHandle_++;
  handles_[handle] = {name, 0, true};
  calls.back().handle = handle;
  return 0;
}

uint16_t FakePlatform::Read(uint16_t handle, uint8_t* bytes, uint16_t count, uint16_t& got) {
  got = 0;
  const std::string name = NameOfHandle(handle);
  if (uint16_t code = Gate(Op::Read, name, handle, count)) return code;
  // The first reads take their limits from readPieces in turn, the later ones from readPiece. A
  // read that Gate fails uses up no piece.
  const uint16_t piece = readsDone_ < readPieces.size() ? readPieces[readsDone_] : readPiece;
  ++readsDone_;
  size_t limit = std::min<size_t>(count, piece);
  if (handle == 0) {
    limit = std::min(limit, standardInput.size() - standardInputPos_);
    std::copy_n(standardInput.data() + standardInputPos_, limit, bytes);
    standardInputPos_ += limit;
    got = static_cast<uint16_t>(limit);
    return 0;
  }
  auto open = handles_.find(handle);
  if (open == handles_.end()) return Finish(DosInvalidHandle);
  const std::string& data = files[name].bytes;
  uint32_t& position = open->second.position;
  // The bytes before readFailAfter are still given: with 10, a read of 5 at position 8 gets 2
  // bytes, and the next one fails.
  if (name == readFailName) {
    if (position >= readFailAfter) return Finish(readFailCode);
    limit = std::min<size_t>(limit, readFailAfter - position);
  }
  // A seek may have gone past the end; leaving here also keeps the subtraction below from
  // wrapping.
  if (position >= data.size()) return 0;
  limit = std::min(limit, data.size() - position);
  std::copy_n(data.data() + position, limit, bytes);
  position += static_cast<uint32_t>(limit);
  got = static_cast<uint16_t>(limit);
  return 0;
}

uint16_t FakePlatform::Write(uint16_t handle, const uint8_t* bytes, uint16_t count,
                             uint16_t& written) {
  written = 0;
  const std::string name = NameOfHandle(handle);
  if (uint16_t code = Gate(Op::Write, name, handle, count)) return code;
  uint16_t n = count;
  // A short write returns 0 as its code; only written tells the caller that bytes are missing.
  if (CallCount() == shortWriteAt) n = std::min(count, shortWriteBytes);
  if (handle == 1 || handle == 2) {
    (handle == 1 ? standardOutput : standardError).append(reinterpret_cast<const char*>(bytes), n);
    written = n;
    return 0;
  }
  auto open = handles_.find(handle);
  if (open == handles_.end()) return Finish(DosInvalidHandle);
  if (!open->second.writable) return Finish(DosAccessDenied);
  std::string& data = files[name].bytes;
  uint32_t& position = open->second.position;
  // A write past the end fills the gap with zeros: 3 bytes at position 10 of a 4-byte file make it
  // 13 long, with bytes 4 to 9 zero.
  if (data.size() < position + n) data.resize(position + n, '\0');
  std::copy_n(bytes, n, data.begin() + position);
  position += n;
  written = n;
  return 0;
}

uint16_t FakePlatform::Seek(uint16_t handle, int32_t offset, SeekOrigin origin,
                            uint32_t& position) {
  const std::string name = NameOfHandle(handle);
  if (uint16_t code = Gate(Op::Seek, name, handle, offset)) return code;
  if (handle < 5) {
    position = 0;
    return 0;
  }
  auto open = handles_.find(handle);
  if (open == handles_.end()) return Finish(DosInvalidHandle);
  int64_t target = 0;
  switch (origin) {
    // Without the cast, an offset of -1 would be refused below; as unsigned it is 4294967295.
    case SeekOrigin::Start: target = static_cast<uint32_t>(offset); break;
    case SeekOrigin::Current: target = int64_t{open->second.position} + offset; break;
    case SeekOrigin::End: target = static_cast<int64_t>(files[name].bytes.size()) + offset; break;
  }
  // Only a target before the start fails. One past the end is taken, and the file grows only at a
  // later write or truncate.
  if (target < 0) return Finish(DosSeekError);
  open->second.position = static_cast<uint32_t>(target);
  position = open->second.position;
  return 0;
}

// Works both ways: a position past the end lengthens the file with zeros.
uint16_t FakePlatform::Truncate(uint16_t handle) {
  const std::string name = NameOfHandle(handle);
  if (uint16_t code = Gate(Op::Truncate, name, handle, 0)) return code;
  auto open = handles_.find(handle);
  if (open == handles_.end()) return Finish(DosInvalidHandle);
  if (!open->second.writable) return Finish(DosAccessDenied);
  files[name].bytes.resize(open->second.position, '\0');
  return 0;
}

// No lock is kept, so a second one on the same file succeeds at once and nothing ever waits.
uint16_t FakePlatform::Lock(uint16_t handle) {
  if (uint16_t code = Gate(Op::Lock, NameOfHandle(handle), handle, 0)) return code;
  return handles_.count(handle) != 0 ? 0 : Finish(DosInvalidHandle);
}

uint16_t FakePlatform::Sync(uint16_t handle) {
  if (uint16_t code = Gate(Op::Sync, NameOfHandle(handle), handle, 0)) return code;
  return handles_.count(handle) != 0 ? 0 : Finish(DosInvalidHandle);
}

uint16_t FakePlatform::Identify(uint16_t handle, FileIdentity& identity) {
  identity = {};
  const std::string name = NameOfHandle(handle);
  if (uint16_t code = Gate(Op::Identify, name, handle, 0)) return code;
  if (handle < FirstOwnHandle) {
    // The standard handles are no files of the world.
    identity = {false, 0, handle};
    return 0;
  }
  auto open = handles_.find(handle);
  if (open == handles_.end()) return Finish(DosInvalidHandle);
  const File& f = files.at(name);
  // A file with sameAs set gets the identity of the name given there, so two names can stand for
  // one file, as links do.
  const std::string& which = f.sameAs.empty() ? name : f.sameAs;
  identity = {!f.device && !f.directory, 1, std::hash<std::string>{}(which)};
  return 0;
}

uint16_t FakePlatform::IsCharacterDevice(uint16_t handle, bool& isDevice) {
  isDevice = false;
  const std::string name = NameOfHandle(handle);
  if (uint16_t code = Gate(Op::DeviceQuery, name, handle, 0)) return code;
  // Of the standard handles only 0 and 1 have an answer set by the test.
  if (handle == 0)
    isDevice = standardInputIsDevice;
  else if (handle == 1)
    isDevice = standardOutputIsDevice;
  else if (handles_.count(handle) != 0)
    isDevice = files[name].device;
  else
    return Finish(DosInvalidHandle);
  return 0;
}

// Does not pass Gate, so it adds nothing to the log and does not shift the numbers of planned
// faults.
bool FakePlatform::IsRegularFile(uint16_t handle) {
  auto open = handles_.find(handle);
  if (open == handles_.end()) return false;
  const File& f = files[open->second.name];
  return !f.device && !f.directory;
}

uint16_t FakePlatform::Close(uint16_t handle) {
  const std::string name = NameOfHandle(handle);
  // A planned fault leaves the handle open, so it can still be used or closed again.
  if (uint16_t code = Gate(Op::Close, name, handle, 0)) return code;
  if (handles_.erase(handle) == 0) return Finish(DosInvalidHandle);
  return 0;
}

}  // namespace ruv
