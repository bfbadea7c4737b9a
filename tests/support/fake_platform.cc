// The in-memory host: every call passes one gate that logs it and decides
// every planned fault.
#include "support/fake_platform.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace ruv {

// The fake is its own front here. The other form lets a layer such as a read-ahead stand between
// the program and the fake.
int FakePlatform::Run(void (*program)()) { return Run(program, *this); }

int FakePlatform::Run(void (*program)(), Platform& front) {
  UseHost(front);
  // A program that returns without calling Exit leaves -1, which no uint8_t status given to Exit
  // can equal.
  exitStatus = -1;
  running_ = true;
  // Exit and TakeEndSignal jump back to this point, where setjmp then gives a value other than 0
  // and the program is not started again. The mark running_ tells them that this frame still
  // exists, without which the jump would have nowhere to land.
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
    case Op::AppendAtEnd: return "AppendAtEnd";
    case Op::StillNamed: return "StillNamed";
    case Op::Lock: return "Lock";
    case Op::Sync: return "Sync";
    case Op::Identify: return "Identify";
    case Op::DeviceQuery: return "DeviceQuery";
    case Op::Close: return "Close";
    case Op::StandardText: return "StandardText";
    case Op::PassHole: return "PassHole";
  }
  return "?";
}

std::string FakePlatform::Log() const {
  std::ostringstream out;
  for (size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    out << (i + 1) << ' ' << NameOf(c.op) << " '" << c.name << "' h" << c.handle << ' ' << c.amount
        << " -> " << c.result << '\n';
  }
  return out.str();
}

// Counts attempts: a call that failed is in the log too.
size_t FakePlatform::CountOf(Op op) const {
  return static_cast<size_t>(
      std::count_if(calls.begin(), calls.end(), [op](const Call& c) { return c.op == op; }));
}

// Acts in a fixed order: log the call, change the world, deliver a break, deliver an end signal,
// then decide the fault. The method that asked sees files as they are after the change. Numbers
// count from 1, so a plan left at 0 strikes nothing.
FakePlatform::Decision FakePlatform::Gate(Op op, const char* name, uint16_t handle,
                                          int64_t amount) {
  const auto open = handles_.find(handle);
  // The position is noted before the call moves it. Standard input has no entry in handles_ and
  // keeps its own.
  const uint32_t at = handle == 0              ? static_cast<uint32_t>(standardInputPos_)
                      : open != handles_.end() ? open->second.position
                                               : 0;
  calls.push_back({op, name, handle, amount, 0, at});
  const uint32_t number = CallCount();
  // A file appears or vanishes just before the call of that number does its work, so a test can
  // place the change between two chosen calls.
  if (number == appearAt) files[appearing].bytes = appearingBytes;
  if (number == vanishAt) files.erase(vanishing);
  const bool breaking = number == breakAt || (breaksFromThenOn && breakAt != 0 && number > breakAt);
  // Without an installed routine the break is lost. While signals are held only a mark is kept, so
  // several breaks in that time arrive as one.
  if (breaking && handlersInstalled && breakRoutine != nullptr) {
    if (endSignalsHeld) {
      breakHeld = true;
    } else {
      breakRoutine();
    }
  }
  const bool ending =
      number == endSignalAt || (endSignalsFromThenOn && endSignalAt != 0 && number > endSignalAt);
  // This may not return: TakeEndSignal can jump out to Run. The call is then in the log but has
  // done nothing.
  if (ending && !endSignalsBlockedAtStart) {
    if (endSignalsHeld) {
      endSignalHeld = true;
    } else {
      TakeEndSignal();
    }
  }

  Decision decision;
  // The numbered fault goes before a short write, and that before a failure tied to a file's name,
  // so at most one of them shapes a call.
  if (fault.at != 0 && (number == fault.at || (fault.fromThenOn && number > fault.at))) {
    decision.code = Finish(fault.code);
  } else if (op == Op::Write && number == shortWriteAt) {
    decision.most = shortWriteBytes;
  } else if (op == Op::Read && !readFailName.empty() && readFailName == name) {
    if (at >= readFailAfter) {
      decision.code = Finish(readFailCode);
    } else {
      // Lets the read go only as far as the failing place. With readFailAfter 10 and the position
      // at 7, at most 3 bytes are read now, and the next read, at 10, fails.
      decision.most = readFailAfter - at;
    }
  }
  return decision;
}

// Writes the code into the newest log entry and hands it back, so a method can log and return an
// error in one step. It relies on Gate having added that entry.
uint16_t FakePlatform::Finish(uint16_t code) {
  calls.back().result = code;
  return code;
}

// The standard handles are not in handles_ and give an empty name. The pointer belongs to the
// handle's entry and ends when the handle is closed.
const char* FakePlatform::NameOfHandle(uint16_t handle) const {
  auto open = handles_.find(handle);
  return open == handles_.end() ? "" : open->second.name.c_str();
}

CommandTail FakePlatform::GetCommandTail() {
  // A length set by the test goes before the true size of the text. The cap of 127 is the most a
  // DOS command tail holds, and it keeps the cast to a byte exact: 200 becomes 127.
  const size_t length = commandTailLength ? *commandTailLength : commandTail.size();
  return {commandTail.data(), static_cast<uint8_t>(std::min<size_t>(length, 127))};
}

// Does not come back to its caller. Inside Run it jumps there; outside, it ends the real process
// at once, without exit handlers.
void FakePlatform::Exit(uint8_t status) {
  exitStatus = status;
  if (running_) longjmp(exitJump_, 1);
  ::_exit(status);
}

void FakePlatform::WriteStandardText(const char* text, uint16_t count) {
  // Logged under handle 1. The method returns no code, so a planned fault shows only in the log
  // and in the text left out.
  const Decision d = Gate(Op::StandardText, "", 1, count);
  if (d.code == 0) standardOutput.append(text, std::min<uint32_t>(count, d.most));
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
  // From here on an end signal ends the program again, as its break routine is gone.
  endSignalsAsBreaks = false;
}

void FakePlatform::TakeEndSignal() {
  // When the signal is taken as a break and the routine returns, the call that was struck goes on.
  // Otherwise the program ends with KilledStatus by the same jump as in Exit.
  if (endSignalsAsBreaks && handlersInstalled && breakRoutine != nullptr) {
    breakRoutine();
    return;
  }
  exitStatus = KilledStatus;
  if (running_) longjmp(exitJump_, 1);
  ::_exit(KilledStatus);
}

void FakePlatform::HoldEndSignals() { endSignalsHeld = true; }

void FakePlatform::ReleaseEndSignals(bool asBreaks) {
  // Holding ends before anything is delivered, so signals that come while the routine runs are not
  // held again.
  endSignalsHeld = false;
  endSignalsAsBreaks = asBreaks && handlersInstalled;
  if (breakHeld && handlersInstalled && breakRoutine != nullptr) {
    // Each mark is cleared before its delivery, which may jump away and not return here. The break
    // goes first; with no handlers installed it stays held.
    breakHeld = false;
    breakRoutine();
  }
  if (endSignalHeld) {
    endSignalHeld = false;
    TakeEndSignal();
  }
}

uint32_t FakePlatform::FreeStackBytes() { return freeStack; }

uint16_t FakePlatform::Open(const char* name, OpenAccess access, uint16_t& handle) {
  const bool write = access == OpenAccess::ReadWrite;
  if (uint16_t code = Gate(Op::Open, name, 0, static_cast<int64_t>(access)).code) return code;
  auto found = files.find(name);
  if (found == files.end()) return Finish(DosFileNotFound);
  // A directory cannot be opened even for reading, while a read-only file or a link refuses only
  // writing. A missing name is reported before either.
  if (found->second.directory || (write && (found->second.readOnly || found->second.link))) {
    return Finish(DosAccessDenied);
  }
  handle = nextHandle_++;
  // The handle keeps the name and a position, not the bytes, so several handles on one file see
  // each other's writes. The number goes into the log only now, as it was not known at the gate.
  handles_[handle] = {name, 0, write};
  calls.back().handle = handle;
  return 0;
}

uint16_t FakePlatform::Exists(const char* name, bool& exists) {
  exists = false;
  if (uint16_t code = Gate(Op::Exists, name, 0, 0).code) return code;
  // A directory or a device counts as well. The flag was cleared first, so a failed call also
  // leaves it false.
  exists = files.count(name) != 0;
  return 0;
}

uint16_t FakePlatform::CreateNew(const char* name, uint16_t& handle) {
  if (uint16_t code = Gate(Op::CreateNew, name, 0, 0).code) return code;
  // Any entry of that name refuses the call, so an existing file keeps its bytes.
  if (files.count(name) != 0) return Finish(DosFileExists);
  files[name] = File{};
  handle = nextHandle_++;
  handles_[handle] = {name, 0, true};
  calls.back().handle = handle;
  return 0;
}

uint16_t FakePlatform::Read(uint16_t handle, uint8_t* bytes, uint16_t count, uint16_t& got) {
  got = 0;
  const Decision d = Gate(Op::Read, NameOfHandle(handle), handle, count);
  if (d.code != 0) return d.code;
  // Each read past the gate uses up one entry of readPieces, then readPiece holds for the rest. A
  // read that fails at the gate uses none.
  const uint16_t piece = readsDone_ < readPieces.size() ? readPieces[readsDone_] : readPiece;
  ++readsDone_;
  // The smallest limit wins: asking for 512 with a piece of 100 and 30 bytes left gives 30. A
  // short count is no error.
  size_t limit = std::min<size_t>({count, piece, d.most});
  if (handle == 0) {
    limit = std::min(limit, standardInput.size() - standardInputPos_);
    std::copy_n(standardInput.data() + standardInputPos_, limit, bytes);
    standardInputPos_ += limit;
    got = static_cast<uint16_t>(limit);
    return 0;
  }
  auto open = handles_.find(handle);
  if (open == handles_.end()) return Finish(DosInvalidHandle);
  const std::string& data = files[open->second.name].bytes;
  uint32_t& position = open->second.position;
  // The end of the file is success with got 0, also when a seek has gone past it.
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
  const Decision d = Gate(Op::Write, NameOfHandle(handle), handle, count);
  if (d.code != 0) return d.code;
  // A planned short write still returns 0; the caller learns of it only from written being less
  // than count.
  const uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(count, d.most));
  if (handle == 1 || handle == 2) {
    (handle == 1 ? standardOutput : standardError).append(reinterpret_cast<const char*>(bytes), n);
    written = n;
    return 0;
  }
  auto open = handles_.find(handle);
  if (open == handles_.end()) return Finish(DosInvalidHandle);
  if (!open->second.writable) return Finish(DosAccessDenied);
  std::string& data = files[open->second.name].bytes;
  uint32_t& position = open->second.position;
  // Set anew at each write, so bytes another handle has added meanwhile are not overwritten.
  if (open->second.append) position = static_cast<uint32_t>(data.size());
  // A write past the end fills the gap with zeros: with 3 bytes there, 2 bytes written at 5 make
  // 7, of which those at 3 and 4 are zero.
  if (data.size() < position + n) data.resize(position + n, '\0');
  std::copy_n(bytes, n, data.begin() + position);
  position += n;
  written = n;
  return 0;
}

uint16_t FakePlatform::Seek(uint16_t handle, int32_t offset, SeekOrigin origin,
                            uint32_t& position) {
  if (uint16_t code = Gate(Op::Seek, NameOfHandle(handle), handle, offset).code) return code;
  if (handle < FirstOwnHandle) {
    position = 0;
    return 0;
  }
  auto open = handles_.find(handle);
  if (open == handles_.end()) return Finish(DosInvalidHandle);
  int64_t target = 0;
  switch (origin) {
    // From the start the offset is read as unsigned, so -1 means 4294967295. From the other
    // origins it keeps its sign, and the 64-bit sum shows a result below 0, which is refused
    // without moving the position.
    case SeekOrigin::Start: target = static_cast<uint32_t>(offset); break;
    case SeekOrigin::Current: target = int64_t{open->second.position} + offset; break;
    case SeekOrigin::End:
      target = static_cast<int64_t>(files[open->second.name].bytes.size()) + offset;
      break;
  }
  if (target < 0) return Finish(DosSeekError);
  open->second.position = static_cast<uint32_t>(target);
  position = open->second.position;
  return 0;
}

uint16_t FakePlatform::Truncate(uint16_t handle) {
  if (uint16_t code = Gate(Op::Truncate, NameOfHandle(handle), handle, 0).code) return code;
  auto open = handles_.find(handle);
  if (open == handles_.end()) return Finish(DosInvalidHandle);
  if (!open->second.writable) return Finish(DosAccessDenied);
  // The position of the handle becomes the size: bytes after it are cut off, and a file shorter
  // than that grows with zeros.
  files[open->second.name].bytes.resize(open->second.position, '\0');
  return 0;
}

uint16_t FakePlatform::AppendAtEnd(uint16_t handle) {
  if (uint16_t code = Gate(Op::AppendAtEnd, NameOfHandle(handle), handle, 0).code) return code;
  auto open = handles_.find(handle);
  if (open == handles_.end()) return Finish(DosInvalidHandle);
  // Only marks the handle. The position moves at the next write.
  open->second.append = true;
  return 0;
}

uint16_t FakePlatform::IsStillNamed(uint16_t handle, const char* name, bool& named) {
  named = false;
  if (uint16_t code = Gate(Op::StillNamed, name, handle, 0).code) return code;
  auto open = handles_.find(handle);
  if (open == handles_.end()) return Finish(DosInvalidHandle);
  // The handle must have been opened under this very name and the name must still exist.
  named = open->second.name == name && files.count(name) != 0;
  // Each check that gets this far uses up one planned replacement and answers false, as if another
  // file had taken the name.
  if (replacedChecks != 0) {
    --replacedChecks;
    named = false;
  }
  return 0;
}

uint16_t FakePlatform::Lock(uint16_t handle) {
  if (uint16_t code = Gate(Op::Lock, NameOfHandle(handle), handle, 0).code) return code;
  // Nothing is really locked, so a second handle on the file can be locked too; a refusal has to
  // be planned as a fault.
  return handles_.count(handle) != 0 ? 0 : Finish(DosInvalidHandle);
}

uint16_t FakePlatform::Sync(uint16_t handle) {
  if (uint16_t code = Gate(Op::Sync, NameOfHandle(handle), handle, 0).code) return code;
  return handles_.count(handle) != 0 ? 0 : Finish(DosInvalidHandle);
}

uint16_t FakePlatform::Identify(uint16_t handle, FileIdentity& identity) {
  identity = {};
  if (uint16_t code = Gate(Op::Identify, NameOfHandle(handle), handle, 0).code) return code;
  if (handle < FirstOwnHandle) {
    // The standard handles are no files of the world.
    identity = {false, 0, handle};
    return 0;
  }
  auto open = handles_.find(handle);
  if (open == handles_.end()) return Finish(DosInvalidHandle);
  const File& f = files.at(open->second.name);
  // Lets two names be one file: an entry whose sameAs is "a" gets the same identity as "a" itself.
  // Only one step is followed, so sameAs should name the final file.
  const std::string& which = f.sameAs.empty() ? open->second.name : f.sameAs;
  identity = {!f.device && !f.directory, 1, std::hash<std::string>{}(which)};
  return 0;
}

uint16_t FakePlatform::IsCharacterDevice(uint16_t handle, bool& isDevice) {
  isDevice = false;
  if (uint16_t code = Gate(Op::DeviceQuery, NameOfHandle(handle), handle, 0).code) return code;
  auto open = handles_.find(handle);
  if (handle == 0)
    isDevice = standardInputIsDevice;
  else if (handle == 1)
    isDevice = standardOutputIsDevice;
  else if (open != handles_.end())
    isDevice = files.at(open->second.name).device;
  else
    return Finish(DosInvalidHandle);
  return 0;
}

// Does not pass the gate, so asking neither appears in the log nor shifts the number of a planned
// fault.
bool FakePlatform::IsRegularFile(uint16_t handle) {
  auto open = handles_.find(handle);
  if (open == handles_.end()) return false;
  auto file = files.find(open->second.name);
  return file != files.end() && !file->second.device && !file->second.directory;
}

uint16_t FakePlatform::PassHole(uint16_t handle, bool& passed) {
  passed = false;
  if (uint16_t code = Gate(Op::PassHole, NameOfHandle(handle), handle, 0).code) return code;
  auto open = handles_.find(handle);
  // A writable or unknown handle is no error here; the answer is just that no hole was passed.
  if (open == handles_.end() || open->second.writable) return 0;
  auto file = files.find(open->second.name);
  if (file == files.end()) return 0;
  uint32_t& position = open->second.position;
  for (const auto& [from, to] : file->second.holes) {
    // A hole includes its start but not its end. The position is carried on through the loop, so
    // holes [10,20) and [20,30) listed in that order take position 12 to 30 in one call.
    if (position >= from && position < to) {
      position = to;
      passed = true;
    }
  }
  return 0;
}

uint16_t FakePlatform::Close(uint16_t handle) {
  if (uint16_t code = Gate(Op::Close, NameOfHandle(handle), handle, 0).code) return code;
  // A fault at the gate returns before this, so the handle is still open after a failed close.
  // Closing it a second time after success gives DosInvalidHandle.
  if (handles_.erase(handle) == 0) return Finish(DosInvalidHandle);
  return 0;
}

}  // namespace ruv
