// Binding, opening, appending and closing text files, and the routines that
// move their buffers to and from the host.
#include "textio/text_file.h"

#include "platform/platform.h"
#include "textio/pending_io.h"

namespace ruv {
namespace {

constexpr uint8_t EndOfFileMark = 26;

// Sets the position where appended text goes: on the first end-of-file mark
// in the last 128 bytes, or else at the end. The file is not cut here:
// only the first write of the text cuts it, so that a run that writes
// nothing leaves it as it was; the bytes from the mark on are kept, for a
// take-back to put back. Any step that fails leaves the append point
// unknown (text after a mark unread would be lost to the next run's cut),
// and its code fails the open.
uint16_t SeekAppendPoint(TextFile& file) {
  Platform& host = Host();
  uint32_t size = 0;
  uint16_t code = host.Seek(file.handle, 0, SeekOrigin::End, size);
  if (code != 0) return code;

  const uint32_t start = size > file.bufferSize ? size - file.bufferSize : 0;
  uint32_t position = 0;
  code = host.Seek(file.handle, static_cast<int32_t>(start), SeekOrigin::Start, position);
  if (code != 0) return code;
  // The whole last block, however many reads it takes; a read of nothing
  // is the end, where the position then is.
  uint16_t got = 0;
  do {
    uint16_t piece = 0;
    code = host.Read(file.handle, file.ownBuffer + got, file.bufferSize - got, piece);
    if (code != 0) return code;
    if (piece == 0) break;
    got = static_cast<uint16_t>(got + piece);
  } while (got < size - start);

  for (uint16_t i = 0; i < got; ++i) {
    if (file.ownBuffer[i] != EndOfFileMark) continue;
    code = host.Seek(file.handle, static_cast<int32_t>(start + i), SeekOrigin::Start, position);
    if (code != 0) return code;
    file.textStart = start + i;
    file.cutAfterText = true;
    file.tailLength = static_cast<uint16_t>(got - i);
    for (uint16_t k = 0; k < file.tailLength; ++k) file.tail[k] = file.ownBuffer[i + k];
    return 0;
  }
  file.textStart = start + got;
  return 0;
}

// A named disk file opened for writing is held under an exclusive lock
// from its open to its close, and only once the lock is held is the place
// of the new text found: at the append point, or at the end of a file just
// created, which another program may have appended to before the lock.
// Another program may also have put another file in the name's place, or
// taken it away, while this one waited: named is then false, and nothing
// more is done with the handle. Where there is no mark to write over, the
// text goes at the end of the file as it is at each write: a program that
// empties the file without the lock (a rotation by copy and truncate)
// leaves no gap before it.
uint16_t TakeForWriting(TextFile& file, bool& named) {
  Platform& host = Host();
  uint16_t code = host.Lock(file.handle);
  if (code != 0) return code;
  code = host.IsStillNamed(file.handle, file.name, named);
  if (code != 0 || !named) return code;
  if (file.mode == TextMode::Appending) {
    code = SeekAppendPoint(file);
  } else {
    uint32_t position = 0;
    code = host.Seek(file.handle, 0, SeekOrigin::End, position);
    file.textStart = position;
  }
  if (code != 0 || file.cutAfterText) return code;
  return host.AppendAtEnd(file.handle);
}

void OpenTextFile(TextFile& file, TextMode requested) {
  switch (file.mode) {
    case TextMode::Reading:
    case TextMode::Writing: CloseTextFile(file); break;
    case TextMode::Closed: break;
    default: PendingIoError = IoNotBound; return;
  }
  file.mode = requested;
  file.bufferPos = 0;
  file.bufferEnd = 0;
  file.bytesWritten = 0;
  file.textStart = 0;
  file.cutAfterText = false;
  file.tailLength = 0;
  uint16_t code = file.openRoutine(file);
  if (code != 0) {
    PendingIoError = code;
    file.mode = TextMode::Closed;
  }
}

uint16_t WriteBuffer(TextFile& file, uint16_t& written) {
  // The buffer is emptied before the write, whatever the write does.
  uint16_t count = file.bufferPos;
  file.bufferPos = 0;
  uint16_t code = Host().Write(file.handle, file.buffer, count, written);
  if (code == 0 && written > count) written = count;
  return code;
}

// Writes the kept tail back on the mark, whole.
bool PutTailBack(TextFile& file) {
  Platform& host = Host();
  uint32_t position = 0;
  uint16_t written = 0;
  return host.Seek(file.handle, static_cast<int32_t>(file.textStart), SeekOrigin::Start,
                   position) == 0 &&
         host.Write(file.handle, file.tail, file.tailLength, written) == 0 &&
         written == file.tailLength;
}

// Takes back all that this open wrote to a named file. Text on a mark has
// the bytes it overwrote put back, and the file cut where it ended before,
// so that the file is as it was; when they cannot be put back (no room for
// those that a cut had dropped), the file is cut at the mark instead. Text
// at the end is cut off. When that fails too, nothing more can be done,
// and nothing is reported.
void TakeBack(TextFile& file) {
  if (file.bytesWritten == 0 || file.name[0] == '\0') return;
  Platform& host = Host();
  uint32_t position = 0;
  if (file.tailLength != 0) {
    if (PutTailBack(file)) {
      if (file.bytesWritten <= file.tailLength || host.Truncate(file.handle) == 0) {
        file.bytesWritten = 0;
      }
      return;
    }
    if (host.Seek(file.handle, static_cast<int32_t>(file.textStart), SeekOrigin::Start, position) ==
            0 &&
        host.Truncate(file.handle) == 0) {
      file.bytesWritten = 0;
    }
    return;
  }
  if (host.Seek(file.handle, -static_cast<int32_t>(file.bytesWritten), SeekOrigin::Current,
                position) == 0 &&
      host.Truncate(file.handle) == 0) {
    file.bytesWritten = 0;
  }
}

// The cut at the end-of-file mark, once text is on it and bytes of the old
// tail stay after the text. When it fails, the text is taken back, and the
// cut's code fails the write: no text is left before what remains of an
// old tail.
uint16_t CutAfterText(TextFile& file) {
  if (!file.cutAfterText) return 0;
  file.cutAfterText = false;
  if (file.bytesWritten >= file.tailLength) return 0;
  const uint16_t code = Host().Truncate(file.handle);
  if (code != 0) TakeBack(file);
  return code;
}

// The open of OpenTextHandleChecked, once; sets named false, and closes
// the handle, when the name turned out to hold another file.
uint16_t OpenHandleOnce(TextFile& file, HandleCheck check, bool& named);

}  // namespace

void CallRoutine(TextRoutine routine, TextFile& file) {
  // A slot is still absent when a break ends the run in the middle of the
  // open that fills it.
  if (routine != nullptr) RecordIoResult(routine(file));
}

void BindTextFile(TextFile& file, const ShortString& name) {
  file.handle = 0;
  file.mode = TextMode::Closed;
  file.bufferSize = TextFile::BufferCapacity;
  file.bufferPos = 0;
  file.bufferEnd = 0;
  file.bytesWritten = 0;
  file.textStart = 0;
  file.cutAfterText = false;
  file.tailLength = 0;
  file.buffer = file.ownBuffer;
  file.openRoutine = OpenTextHandle;
  file.transferRoutine = nullptr;
  file.flushRoutine = nullptr;
  file.closeRoutine = nullptr;
  uint16_t n = 0;
  while (n < name.length && n < TextFile::NameCapacity - 1 && name.chars[n] != '\0') {
    file.name[n] = name.chars[n];
    ++n;
  }
  file.name[n] = '\0';
}

void OpenForReading(TextFile& file) { OpenTextFile(file, TextMode::Reading); }

void CreateForWriting(TextFile& file) { OpenTextFile(file, TextMode::Writing); }

void OpenForAppending(TextFile& file) { OpenTextFile(file, TextMode::Appending); }

void CloseTextFile(TextFile& file) {
  switch (file.mode) {
    case TextMode::Writing: CallRoutine(file.transferRoutine, file); break;
    case TextMode::Reading: break;
    default: PendingIoError = IoNotOpen; return;
  }
  CallRoutine(file.closeRoutine, file);
  file.mode = TextMode::Closed;
}

uint16_t OpenTextHandle(TextFile& file) { return OpenTextHandleChecked(file, nullptr); }

uint16_t OpenTextHandleChecked(TextFile& file, HandleCheck check) {
  // A name that never holds the file just opened (a file system whose
  // names and handles disagree) would be opened for ever.
  constexpr int MostOpens = 16;
  const bool creating = file.mode == TextMode::Writing;
  for (int opens = 1;; ++opens) {
    bool same = true;
    const uint16_t code = OpenHandleOnce(file, check, same);
    const bool again = opens > 1 && creating;
    if (code == 0 && same) return 0;
    // Once a file this open created went from the name (a rotation right
    // after the create), the name is looked for again as at the first
    // open: a file now under it is appended to, and when there is none,
    // one is created anew.
    if (code != 0 && !(again && (code == DosFileNotFound || code == DosFileExists))) return code;
    if (opens == MostOpens) return DosGeneralFailure;
    file.mode = code == DosFileNotFound ? TextMode::Writing : TextMode::Appending;
  }
}

namespace {

uint16_t OpenHandleOnce(TextFile& file, HandleCheck check, bool& same) {
  Platform& host = Host();
  const bool named = file.name[0] != '\0';
  file.handle = 0;
  uint16_t code = 0;
  switch (file.mode) {
    case TextMode::Reading:
      if (named) code = host.Open(file.name, OpenAccess::ReadOnly, file.handle);
      break;
    case TextMode::Appending:
      file.handle = 1;
      if (named) code = host.Open(file.name, OpenAccess::ReadWrite, file.handle);
      break;
    default:
      file.handle = 1;
      // A file that exists is never emptied: the create fails with 80.
      if (named) code = host.CreateNew(file.name, file.handle);
      break;
  }
  if (code == 0 && check != nullptr && named && file.mode == TextMode::Appending) {
    code = check(file.handle);
    if (code != 0) host.Close(file.handle);
  }
  if (code != 0) return code;

  if (file.mode == TextMode::Reading) {
    file.transferRoutine = FillBuffer;
    file.flushRoutine = nullptr;
  } else {
    bool isDevice = false;
    if (host.IsCharacterDevice(file.handle, isDevice) != 0) isDevice = false;
    if (isDevice) {
      file.transferRoutine = WriteBufferToDevice;
      file.flushRoutine = WriteBufferToDevice;
    } else {
      if (named) {
        code = TakeForWriting(file, same);
      } else if (file.mode == TextMode::Appending) {
        code = SeekAppendPoint(file);
      }
      if (code != 0 || !same) {
        if (file.handle >= FirstOwnHandle) host.Close(file.handle);
        return code;
      }
      file.transferRoutine = WriteBufferToFile;
      file.flushRoutine = nullptr;
    }
    file.mode = TextMode::Writing;
  }
  file.closeRoutine = CloseTextHandle;
  return 0;
}

}  // namespace

uint16_t FillBuffer(TextFile& file) {
  uint16_t got = 0;
  uint16_t code = Host().Read(file.handle, file.buffer, file.bufferSize, got);
  file.bufferPos = 0;
  file.bufferEnd = code == 0 ? (got < file.bufferSize ? got : file.bufferSize) : 0;
  return code;
}

uint16_t WriteBufferToFile(TextFile& file) {
  uint16_t count = file.bufferPos;
  // A file position is 32 bits wide: text that would carry a named file
  // past the last position that can be named goes nowhere, as text with no
  // room on the disk, and the next run can still find the file's end.
  if (file.name[0] != '\0' && uint64_t{file.textStart} + file.bytesWritten + count > UINT32_MAX) {
    file.bufferPos = 0;
    return IoShortWrite;
  }
  uint16_t written = 0;
  uint16_t code = WriteBuffer(file, written);
  file.bytesWritten += written;
  if (code != 0) {
    if (written != 0) TakeBack(file);
    return code;
  }
  if (written == count) return written != 0 ? CutAfterText(file) : 0;
  // A file the program opened itself is taken back to what it was before
  // the text: the part of a score line that fitted would run into the line
  // of the next run. Nothing is reported if that fails too.
  TakeBack(file);
  return IoShortWrite;
}

uint16_t WriteBufferToDevice(TextFile& file) {
  uint16_t written = 0;
  return WriteBuffer(file, written);
}

uint16_t CloseTextHandle(TextFile& file) {
  if (file.handle < FirstOwnHandle) return 0;
  Platform& host = Host();
  // What a file open for writing holds must be on the device before the
  // close says it is done. What cannot be put there is taken back, as a
  // short write is, so that a run that reports the failure leaves no line
  // to be counted when the test is graded again. A failed close replaces
  // a failed sync's code.
  const uint16_t synced = file.mode == TextMode::Writing ? host.Sync(file.handle) : 0;
  if (synced != 0) TakeBack(file);
  const uint16_t closed = host.Close(file.handle);
  return closed != 0 ? closed : synced;
}

}  // namespace ruv
