// A named, buffered text file over one operating-system handle: the record,
// binding a name to it, its three opens, its close, and the routines that
// move bytes between its 128-byte buffer and the host.
//
// No operation reports to its caller: a failing step leaves its code in
// PendingIoError and returns normally.
#pragma once

#include <cstdint>

#include "textio/short_string.h"

namespace ruv {

// The modes are marker values, not 0 to 3: a record that was never bound
// (zeroed, or holding any other value) is told from a closed one, so an
// operation on it fails with 102 instead of using a record never set up.
enum class TextMode : uint16_t {
  Closed = 0xD7B0,
  Reading = 0xD7B1,
  Writing = 0xD7B2,
  // Only while OpenTextHandle runs for OpenForAppending.
  Appending = 0xD7B3,
};

struct TextFile;

// A routine slot: takes the file, returns 0 or a code. A null slot is absent.
using TextRoutine = uint16_t (*)(TextFile&);

struct TextFile {
  static constexpr uint16_t BufferCapacity = 128;
  static constexpr uint16_t NameCapacity = 80;

  uint16_t handle;
  TextMode mode;  // any value but the four markers: never bound
  uint16_t bufferSize;
  uint16_t bufferPos;
  uint16_t bufferEnd;
  uint8_t* buffer;
  TextRoutine openRoutine;
  TextRoutine transferRoutine;
  TextRoutine flushRoutine;
  TextRoutine closeRoutine;
  // Bytes this open has put in a named file, taken back when they cannot
  // be put on the device.
  uint32_t bytesWritten;
  // Where this open's text begins in a file opened for writing: at its end,
  // or on an end-of-file mark.
  uint32_t textStart;
  // The text begins on an end-of-file mark: the file is cut at the end of
  // the first bytes written there, and only then, when bytes of the old
  // tail would stay after them.
  bool cutAfterText;
  // The bytes from the mark to the end of the file (at most a block), kept
  // when the text begins on a mark, so that a take-back can put them back
  // where the text overwrote them; tailLength is 0 when there is no mark.
  uint16_t tailLength;
  uint8_t tail[BufferCapacity];
  char name[NameCapacity];  // at most 79 characters and a 0
  uint8_t ownBuffer[BufferCapacity];
};

// Resets the record and binds it to the name's first 79 characters, up to
// its first character 0; an empty name stands for a standard handle. Never
// fails and never touches the pending code.
void BindTextFile(TextFile& file, const ShortString& name);

// The three opens close a file that is open first, then open it. They can
// leave 102, a host error, or any code from that close. A named file opened
// for writing is locked against every other program's writer until it is
// closed; when, once the lock is held, its name holds another file, that
// one is opened for appending instead, and when it holds none after a
// create, the file is created again. CreateForWriting makes a new file
// only: it leaves 80 when the name exists. OpenForAppending finds where the
// text goes (the first end-of-file mark in the last 128 bytes, or the end
// of the file as it is at each write) or fails with the code of the step
// that could not tell.
void OpenForReading(TextFile& file);
void CreateForWriting(TextFile& file);
void OpenForAppending(TextFile& file);

// Writes out what a file open for writing buffers, puts it on the device,
// closes the handle (never 0 to 4) and leaves the file Closed. Can leave
// 103, 101 (no room on the disk, or a size past what a 32-bit position
// names) or a host error.
void CloseTextFile(TextFile& file);

// The routines installed in the slots.
uint16_t OpenTextHandle(TextFile& file);
// Looks at the handle of a named file just opened for appending, before
// anything is done with it: 0 to go on, or the code that refuses it.
using HandleCheck = uint16_t (*)(uint16_t handle);
// OpenTextHandle, with the check made on a named file opened for appending.
uint16_t OpenTextHandleChecked(TextFile& file, HandleCheck check);
uint16_t FillBuffer(TextFile& file);
uint16_t WriteBufferToFile(TextFile& file);
uint16_t WriteBufferToDevice(TextFile& file);
uint16_t CloseTextHandle(TextFile& file);

// Calls a slot and records a nonzero result as the pending code.
void CallRoutine(TextRoutine routine, TextFile& file);

}  // namespace ruv
