// Binding, the three opens, closing, appending and the flush points of text
// files, checked through the fake host's files and call log.
#include "textio/text_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/fake_host_test.h"
#include "textio/text_write.h"

namespace ruv::testing {
namespace {

using Op = FakePlatform::Op;

class TextFileTest : public FakeHostTest {
 protected:
  // A file's bytes, made when it does not exist: for setting up a world.
  std::string& Bytes(const std::string& name) { return fake.files[name].bytes; }
  // A file's bytes as a check sees them: none when there is no such file.
  std::optional<std::string> Held(const std::string& name) const { return fake.BytesOf(name); }

  // The ops of the log, in order.
  std::vector<Op> Ops() const {
    std::vector<Op> ops;
    for (const auto& c : fake.calls) ops.push_back(c.op);
    return ops;
  }
};

TEST_F(TextFileTest, BindingKeepsAtMost79CharactersUpToTheFirstNul) {
  EXPECT_EQ(std::string(Bound(std::string(100, 'n')).name), std::string(79, 'n'));
  EXPECT_EQ(std::string(Bound(std::string("abcd\0efg", 8)).name), "abcd");
  EXPECT_EQ(std::string(Bound(std::string("\0abc", 4)).name), "");
}

TEST_F(TextFileTest, BindingResetsTheRecordAndLeavesThePendingCode) {
  PendingIoError = 9;
  TextFile& f = Bound("x");
  EXPECT_EQ(f.mode, TextMode::Closed);
  EXPECT_EQ(f.bufferSize, 128);
  EXPECT_EQ(f.buffer, f.ownBuffer);
  EXPECT_EQ(PendingIoError, 9);
}

TEST_F(TextFileTest, TheEmptyNameOpensTheStandardHandlesWithoutARequest) {
  TextFile& in = Bound("");
  OpenForReading(in);
  EXPECT_EQ(in.mode, TextMode::Reading);
  EXPECT_EQ(in.handle, 0);
  EXPECT_TRUE(fake.calls.empty());
  fake.standardInput = "7";
  CallRoutine(in.transferRoutine, in);
  EXPECT_EQ(fake.calls.back().op, Op::Read);
  EXPECT_EQ(fake.calls.back().handle, 0);
  EXPECT_EQ(in.bufferEnd, 1);
  fake.calls.clear();

  TextFile out = {};
  BindTextFile(out, Text(""));
  CreateForWriting(out);
  EXPECT_EQ(out.mode, TextMode::Writing);
  EXPECT_EQ(out.handle, 1);
  EXPECT_EQ(Ops(), std::vector<Op>{Op::DeviceQuery});
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(TextFileTest, StandardOutputOnADeviceIsFlushedAtEveryLineEnd) {
  fake.standardOutputIsDevice = true;
  TextFile& out = Bound("");
  CreateForWriting(out);
  WriteText(out, Text("ab"), 0);
  EXPECT_EQ(fake.standardOutput, "");
  WriteLineEnd(out);
  EXPECT_EQ(fake.standardOutput, "ab\r\n");
  CloseTextFile(out);
  EXPECT_EQ(fake.CountOf(Op::Close), 0u);
}

TEST_F(TextFileTest, ADiskFileGetsItsTextInWholeBuffersAndAtTheClose) {
  TextFile& f = Bound("out.txt");
  CreateForWriting(f);
  WriteText(f, Text(std::string(130, 'x')), 0);
  EXPECT_EQ(Held("out.txt"), std::string(128, 'x'));
  EXPECT_EQ(f.bufferPos, 2);
  WriteLineEnd(f);
  EXPECT_EQ(Held("out.txt").value_or("<none>").size(), 128u);
  CloseTextFile(f);
  EXPECT_EQ(Held("out.txt"), std::string(130, 'x') + "\r\n");
  EXPECT_EQ(fake.CountOf(Op::Write), 2u);
  EXPECT_EQ(f.mode, TextMode::Closed);
}

TEST_F(TextFileTest, OneLineReachesTheDiskOnlyAtTheClose) {
  TextFile& f = Bound("out.txt");
  CreateForWriting(f);
  WriteWholeNumber(f, 15, 0);
  WriteLineEnd(f);
  EXPECT_EQ(Held("out.txt"), "");
  EXPECT_EQ(fake.CountOf(Op::Write), 0u);
  CloseTextFile(f);
  EXPECT_EQ(Held("out.txt"), "15\r\n");
}

TEST_F(TextFileTest, ClosingStandardOutputWritesItsBufferButKeepsHandle1) {
  TextFile& out = Bound("");
  CreateForWriting(out);
  WriteText(out, Text("tail"), 0);
  CloseTextFile(out);
  EXPECT_EQ(fake.standardOutput, "tail");
  EXPECT_EQ(fake.CountOf(Op::Close), 0u);
}

TEST_F(TextFileTest, OpensOnARecordNeverBoundLeave102) {
  TextFile never = {};
  OpenForReading(never);
  EXPECT_EQ(PendingIoError, IoNotBound);
  EXPECT_EQ(static_cast<uint16_t>(never.mode), 0);
  PendingIoError = 0;
  OpenForAppending(never);
  EXPECT_EQ(PendingIoError, IoNotBound);
  PendingIoError = 0;
  CloseTextFile(never);
  EXPECT_EQ(PendingIoError, IoNotOpen);
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(TextFileTest, ASecondCloseLeaves103) {
  TextFile& f = Reading("5");
  CloseTextFile(f);
  EXPECT_EQ(PendingIoError, 0);
  CloseTextFile(f);
  EXPECT_EQ(PendingIoError, IoNotOpen);
}

TEST_F(TextFileTest, ARefusedOpenLeavesTheHostCodeAndTheFileClosed) {
  TextFile& f = Bound("missing.txt");
  OpenForReading(f);
  EXPECT_EQ(PendingIoError, 2);
  EXPECT_EQ(f.mode, TextMode::Closed);
  EXPECT_EQ(f.bufferPos, 0);
  EXPECT_EQ(f.bufferEnd, 0);
  PendingIoError = 0;
  WriteText(f, Text("x"), 0);
  EXPECT_EQ(PendingIoError, IoNotOpenForWriting);
}

TEST_F(TextFileTest, OpensRunWhateverCodeIsPending) {
  Bytes("a.txt") = "1";
  PendingIoError = 7;
  OpenForReading(Bound("a.txt"));
  EXPECT_EQ(file.mode, TextMode::Reading);
  EXPECT_EQ(PendingIoError, 7);
  OpenForReading(Bound("missing.txt"));
  EXPECT_EQ(PendingIoError, 2);
}

TEST_F(TextFileTest, ReopeningAFileOpenForWritingWritesItOutAndReadsFromItsStart) {
  TextFile& f = Bound("a.txt");
  CreateForWriting(f);
  WriteText(f, Text("77"), 0);
  WriteLineEnd(f);
  OpenForReading(f);
  EXPECT_EQ(Held("a.txt"), "77\r\n");
  EXPECT_EQ(f.mode, TextMode::Reading);
  EXPECT_EQ(fake.CountOf(Op::Close), 1u);
}

TEST_F(TextFileTest, CreatingNeverEmptiesAFileThatExists) {
  for (bool readOnly : {false, true}) {
    fake.files["a.txt"] = {"old", readOnly};
    TextFile& f = Bound("a.txt");
    CreateForWriting(f);
    EXPECT_EQ(TakeIoResult(), DosFileExists);
    EXPECT_EQ(f.mode, TextMode::Closed);
    EXPECT_EQ(Held("a.txt"), "old");
  }
}

// The lock is held before the place of the new text is sought, and the
// text is on the device before the close: for an append and for a create.
// With no mark to write over, the text goes at the end as it is at the
// write.
TEST_F(TextFileTest, AFileWrittenIsLockedFromItsOpenAndSyncedBeforeItsClose) {
  Bytes("s.txt") = "10\r\n";
  TextFile& f = Bound("s.txt");
  OpenForAppending(f);
  EXPECT_EQ(Ops(), (std::vector<Op>{Op::Open, Op::DeviceQuery, Op::Lock, Op::StillNamed, Op::Seek,
                                    Op::Seek, Op::Read, Op::AppendAtEnd}));
  fake.calls.clear();
  WriteText(f, Text("5"), 0);
  CloseTextFile(f);
  EXPECT_EQ(Ops(), (std::vector<Op>{Op::Write, Op::Sync, Op::Close}));
  EXPECT_EQ(Held("s.txt"), "10\r\n5");

  // Another program appended to the new file before its lock was held.
  fake.calls.clear();
  fake.appearAt = 3;  // the lock
  fake.appearing = "new.txt";
  fake.appearingBytes = "15\r\n";
  TextFile& created = Bound("new.txt");
  CreateForWriting(created);
  EXPECT_EQ(Ops(), (std::vector<Op>{Op::CreateNew, Op::DeviceQuery, Op::Lock, Op::StillNamed,
                                    Op::Seek, Op::AppendAtEnd}));
  WriteText(created, Text("5"), 0);
  CloseTextFile(created);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(Held("new.txt"), "15\r\n5");
}

// A file emptied by another program after the open (a rotation by copy and
// truncate, which takes no lock) takes the text at its start, with no gap
// of the old length before it; text on a mark is written on the mark.
TEST_F(TextFileTest, TextWithNoMarkToWriteOverGoesAtTheEndAsItIsAtTheWrite) {
  for (const std::string before : {"10\r\n", ""}) {
    SCOPED_TRACE(before);
    Bytes("s.txt") = before;
    TextFile& f = Bound("s.txt");
    OpenForAppending(f);
    Bytes("s.txt") = "";
    WriteText(f, Text("5"), 0);
    CloseTextFile(f);
    EXPECT_EQ(PendingIoError, 0);
    EXPECT_EQ(Held("s.txt"), "5");
  }
  fake.calls.clear();
  Bytes("m.txt") = "10\r\n\x1a\x1a";
  TextFile& marked = Bound("m.txt");
  OpenForAppending(marked);
  WriteText(marked, Text("5"), 0);
  CloseTextFile(marked);
  EXPECT_EQ(Held("m.txt"), "10\r\n5");
  EXPECT_EQ(fake.CountOf(Op::AppendAtEnd), 0u);
}

// A failed sync is the close's failure, and the handle is closed all the
// same.
TEST_F(TextFileTest, AFailedSyncIsTheClosesFailure) {
  Bytes("s.txt") = "";
  TextFile& f = Bound("s.txt");
  OpenForAppending(f);
  WriteText(f, Text("5"), 0);
  const uint32_t sync = fake.CallCount() + 2;  // after the write
  fake.fault = {sync, DosGeneralFailure, false};
  CloseTextFile(f);
  EXPECT_EQ(PendingIoError, DosGeneralFailure);
  EXPECT_EQ(fake.calls[sync - 1].op, Op::Sync);
  EXPECT_EQ(fake.calls.back().op, Op::Close);
  EXPECT_EQ(f.mode, TextMode::Closed);
}

TEST_F(TextFileTest, AppendingToAMissingFileLeaves2AndCreatesNothing) {
  OpenForAppending(Bound("PUNCTAJ.TXT"));
  EXPECT_EQ(PendingIoError, 2);
  EXPECT_EQ(fake.files.count("PUNCTAJ.TXT"), 0u);
}

struct AppendCase {
  const char* what;
  std::string before;
  std::string after;  // after appending "5" CR LF and closing
};

TEST_F(TextFileTest, AppendingCutsAtTheFirstMarkInTheLast128Bytes) {
  const std::string block200 = std::string(9, 'a') + "\x1a" + std::string(190, 'b');
  const AppendCase cases[] = {
      {"empty file", "", "5\r\n"},
      {"no mark", "10\r\n", "10\r\n5\r\n"},
      {"mark after the last line", "10\r\n\x1a", "10\r\n5\r\n"},
      {"two marks",
       "10\r\n\x1a\x1a"
       "x\x1a",
       "10\r\n5\r\n"},
      {"mark before the last 128 bytes", block200, block200 + "5\r\n"},
      {"128 bytes, mark first", "\x1a" + std::string(127, 'c'), "5\r\n"},
      {"129 bytes, mark first", "\x1a" + std::string(128, 'c'),
       "\x1a" + std::string(128, 'c') + "5\r\n"},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes("s.txt") = c.before;
    TextFile& f = Bound("s.txt");
    OpenForAppending(f);
    ASSERT_EQ(PendingIoError, 0);
    EXPECT_EQ(f.mode, TextMode::Writing);
    WriteWholeNumber(f, 5, 0);
    WriteLineEnd(f);
    CloseTextFile(f);
    EXPECT_EQ(Held("s.txt"), c.after);
  }
}

// The search reads the whole last block, however many reads it takes, and
// looks only at the bytes they gave: a mark left in the buffer by an
// earlier use of the record is none of the file's.
TEST_F(TextFileTest, AppendingReadsTheWholeLastBlockAndLooksOnlyAtWhatItRead) {
  struct Case {
    const char* what;
    std::string before;
    uint16_t piece;
    std::string after;
  };
  const Case cases[] = {
      {"no mark, two bytes a read", "abcdef", 2, "abcdef5"},
      {"a mark in the last read", "10\r\n\x1a", 1, "10\r\n5"},
      {"a mark in the last read of a long file", std::string(200, 'a') + "\x1a\x1a", 3,
       std::string(200, 'a') + "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes("s.txt") = c.before;
    fake.readPiece = c.piece;
    TextFile& f = Bound("s.txt");
    f.ownBuffer[2] = 0x1A;
    OpenForAppending(f);
    ASSERT_EQ(PendingIoError, 0);
    WriteWholeNumber(f, 5, 0);
    CloseTextFile(f);
    EXPECT_EQ(Held("s.txt"), c.after);
  }
}

// The file is cut at its mark only by the first write of the text: a file
// opened and closed with nothing written keeps its marks, byte for byte.
TEST_F(TextFileTest, TheMarkIsCutOnlyWhereTextIsWritten) {
  const std::string before = "10\r\n\x1a\x1a tail";
  Bytes("s.txt") = before;
  TextFile& f = Bound("s.txt");
  OpenForAppending(f);
  ASSERT_EQ(PendingIoError, 0);
  EXPECT_EQ(fake.CountOf(Op::Truncate), 0u);
  CloseTextFile(f);
  EXPECT_EQ(Held("s.txt"), before);

  // A write that fails writes nothing, and cuts nothing either.
  OpenForAppending(f);
  WriteText(f, Text("5\r\n"), 0);
  fake.fault = {fake.CallCount() + 1, DosWriteFault, false};
  CloseTextFile(f);
  EXPECT_EQ(PendingIoError, DosWriteFault);
  EXPECT_EQ(Held("s.txt"), before);
  PendingIoError = 0;

  // The cut comes after the text is on the mark.
  fake.calls.clear();
  OpenForAppending(f);
  WriteText(f, Text("5"), 0);
  CloseTextFile(f);
  EXPECT_EQ(Held("s.txt"), "10\r\n5");
  const std::vector<Op> ops = Ops();
  const std::vector<Op> closing(ops.end() - 4, ops.end());
  EXPECT_EQ(closing, (std::vector<Op>{Op::Write, Op::Truncate, Op::Sync, Op::Close}));
}

TEST_F(TextFileTest, AppendingToADeviceMakesNoSearch) {
  fake.files["con"] = {"\x1a", false, false, true};
  TextFile& f = Bound("con");
  OpenForAppending(f);
  EXPECT_EQ(Ops(), (std::vector<Op>{Op::Open, Op::DeviceQuery}));
  // Written where the device stands, at each line end.
  WriteText(f, Text("ab"), 0);
  WriteLineEnd(f);
  EXPECT_EQ(Held("con"), "ab\r\n");
}

// A failure of any call made while the append point is sought (the seek
// to the end, to the last block, its read, the seek to the mark) or of the
// check of the name after the lock fails the open with its code: a mark
// left unfound would take the next run's cut, and the text with it. The
// file is left as it was, and the handle opened is closed again. Only a
// failed device query is no failure: the file is taken as no device.
TEST_F(TextFileTest, FailuresWhileSeekingTheAppendPointFailTheOpenAndChangeNothing) {
  const std::string before = "10\r\n5\r\n\x1a\x1a";
  Bytes("s.txt") = before;
  OpenForAppending(Bound("s.txt"));
  const uint32_t calls = fake.CallCount();
  ASSERT_EQ(calls, fake.CountOf(Op::Seek) + fake.CountOf(Op::Read) + 4)
      << fake.Log();  // the open, the device query, the lock, the name's check
  const std::vector<Op> clean = Ops();

  for (uint32_t k = 2; k <= calls; ++k) {
    for (bool fromThenOn : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "call " << k << (fromThenOn ? " on" : ""));
      fake = FakePlatform{};
      UseHost(fake);
      PendingIoError = 0;
      Bytes("s.txt") = before;
      fake.fault = {k, DosGeneralFailure, fromThenOn};
      TextFile& f = Bound("s.txt");
      OpenForAppending(f);
      if (clean[k - 1] == Op::DeviceQuery && !fromThenOn) {
        EXPECT_EQ(PendingIoError, 0);
        continue;
      }
      EXPECT_EQ(PendingIoError, DosGeneralFailure);
      EXPECT_EQ(f.mode, TextMode::Closed);
      EXPECT_EQ(Held("s.txt"), before);
      EXPECT_EQ(fake.CountOf(Op::Close), 1u) << fake.Log();
      EXPECT_EQ(fake.CountOf(Op::Write) + fake.CountOf(Op::Truncate), 0u);
    }
  }
}

// A name that holds another file once the lock is held: the handle is let
// go, and the file under the name opened (for appending) and locked in its
// place; a name that never holds the file opened fails the open with 31
// after 16 opens, and nothing is written.
TEST_F(TextFileTest, AFileReplacedUnderItsNameIsOpenedAgain) {
  for (const bool created : {false, true}) {
    SCOPED_TRACE(created ? "created" : "appended to");
    fake = FakePlatform{};
    UseHost(fake);
    PendingIoError = 0;
    if (!created) Bytes("s.txt") = "10\r\n";
    fake.replacedChecks = 2;
    TextFile& f = Bound("s.txt");
    created ? CreateForWriting(f) : OpenForAppending(f);
    ASSERT_EQ(PendingIoError, 0) << fake.Log();
    EXPECT_EQ(fake.CountOf(Op::Lock), 3u);
    EXPECT_EQ(fake.CountOf(Op::Close), 2u);
    EXPECT_EQ(fake.CountOf(Op::Open), created ? 2u : 3u);
    WriteText(f, Text("5"), 0);
    CloseTextFile(f);
    EXPECT_EQ(Held("s.txt"), created ? "5" : "10\r\n5");
  }
  fake = FakePlatform{};
  UseHost(fake);
  PendingIoError = 0;
  Bytes("s.txt") = "10\r\n";
  fake.replacedChecks = 1000;
  TextFile& f = Bound("s.txt");
  OpenForAppending(f);
  EXPECT_EQ(PendingIoError, DosGeneralFailure);
  EXPECT_EQ(fake.CountOf(Op::Open), 16u);
  EXPECT_EQ(fake.CountOf(Op::Close), 16u);
  EXPECT_EQ(f.mode, TextMode::Closed);
  EXPECT_EQ(Held("s.txt"), "10\r\n");
}

// What fitted of a short write to a named file is taken back, so that no
// part of a line stays; standard output keeps it.
TEST_F(TextFileTest, AShortWriteLeaves101DropsTheBufferAndTakesBackWhatFitted) {
  fake.files["out.txt"].bytes = "ab";
  TextFile& f = Bound("out.txt");
  OpenForAppending(f);
  WriteText(f, Text("12345"), 0);
  fake.shortWriteAt = fake.CallCount() + 1;
  fake.shortWriteBytes = 2;
  CloseTextFile(f);
  EXPECT_EQ(PendingIoError, IoShortWrite);
  EXPECT_EQ(Held("out.txt"), "ab");
  EXPECT_EQ(f.bufferPos, 0);
  EXPECT_EQ(f.mode, TextMode::Closed);

  PendingIoError = 0;
  TextFile& out = Bound("");
  CreateForWriting(out);
  WriteText(out, Text("12345"), 0);
  fake.shortWriteAt = fake.CallCount() + 1;
  CloseTextFile(out);
  EXPECT_EQ(PendingIoError, IoShortWrite);
  EXPECT_EQ(fake.standardOutput, "12");
  for (const auto& c : fake.calls) {
    EXPECT_FALSE(c.handle == 1 && (c.op == Op::Seek || c.op == Op::Truncate)) << fake.Log();
  }
}

TEST_F(TextFileTest, ADeviceWriteIgnoresItsCount) {
  fake.standardOutputIsDevice = true;
  TextFile& out = Bound("");
  CreateForWriting(out);
  WriteText(out, Text("12345"), 0);
  fake.shortWriteAt = fake.CallCount() + 1;
  WriteLineEnd(out);
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(TextFileTest, AFailedCloseKeepsTheLaterCodeAndClosesTheFile) {
  TextFile& f = Bound("out.txt");
  CreateForWriting(f);
  WriteText(f, Text("1"), 0);
  fake.fault = {fake.CallCount() + 1, DosWriteFault, true};
  CloseTextFile(f);
  EXPECT_EQ(PendingIoError, DosWriteFault);
  EXPECT_EQ(f.mode, TextMode::Closed);
  EXPECT_EQ(Ops().back(), Op::Close);
}

TEST_F(TextFileTest, ARefusedReadLeavesItsCodeAndAnEmptyBuffer) {
  TextFile& f = Reading("123");
  fake.fault = {fake.CallCount() + 1, 152, false};  // drive not ready
  CallRoutine(f.transferRoutine, f);
  EXPECT_EQ(PendingIoError, 152);
  EXPECT_EQ(f.bufferPos, 0);
  EXPECT_EQ(f.bufferEnd, 0);
}

}  // namespace
}  // namespace ruv::testing
