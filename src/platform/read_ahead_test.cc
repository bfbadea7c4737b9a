// The read-ahead: which handles it serves, the position the host is left at,
// and whole grading runs that must end exactly as they do without it.
#include "platform/read_ahead.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_host_test.h"

namespace ruv::testing {
namespace {

using Op = FakePlatform::Op;

constexpr uint16_t Block = ReadAheadPlatform::BlockSize;

// The amounts asked of the fake by the reads of one file.
std::vector<int64_t> ReadsOf(const FakePlatform& fake, const std::string& name) {
  std::vector<int64_t> amounts;
  for (const auto& c : fake.calls) {
    if (c.op == Op::Read && c.name == name) amounts.push_back(c.amount);
  }
  return amounts;
}

class ReadAheadTest : public FakeHostTest {
 protected:
  ReadAheadTest() { ReadThroughReadAhead(); }

  uint16_t Open(const std::string& name, OpenAccess access) {
    uint16_t handle = 0;
    EXPECT_EQ(readAhead.Open(name.c_str(), access, handle), 0);
    return handle;
  }

  std::string Read(uint16_t handle, uint16_t count) {
    uint8_t bytes[128];
    uint16_t got = 0;
    EXPECT_EQ(readAhead.Read(handle, bytes, count, got), 0);
    return std::string(reinterpret_cast<char*>(bytes), got);
  }
};

// A hole is passed from the program's position: the rest of the block when
// that is all NUL bytes, then the host's hole at the block's end; the host
// is never asked while a byte other than NUL is still unread in the block.
TEST_F(ReadAheadTest, PassesAHoleOnlyOverNulBytes) {
  const std::string data = "7" + std::string(Block - 2, '\0') + "5";
  std::string bytes = data + std::string(3 * Block, '\0') + "42";
  fake.files["a"].bytes = bytes;
  fake.files["a"].holes = {
      {static_cast<uint32_t>(data.size()), static_cast<uint32_t>(data.size() + 3 * Block)}};
  const uint16_t a = Open("a", OpenAccess::ReadOnly);
  EXPECT_EQ(Read(a, 1), "7");                       // straight from the host
  EXPECT_EQ(Read(a, 128), std::string(128, '\0'));  // the block from byte 1 on
  bool passed = true;
  // The "5" at the block's end is still unread.
  EXPECT_EQ(readAhead.PassHole(a, passed), 0);
  EXPECT_FALSE(passed);
  EXPECT_EQ(fake.CountOf(Op::PassHole), 0u);
  // Read up to the "5": the block's rest is NUL bytes, then the host's hole.
  for (int i = 0; i < Block / 128 - 2; ++i) EXPECT_EQ(Read(a, 128), std::string(128, '\0'));
  EXPECT_EQ(Read(a, 127), std::string(126, '\0') + "5");
  EXPECT_EQ(readAhead.BufferedBytes(a), 1);  // the hole's first byte
  EXPECT_EQ(readAhead.PassHole(a, passed), 0);
  EXPECT_TRUE(passed);
  EXPECT_EQ(fake.CountOf(Op::PassHole), 1u);
  EXPECT_EQ(Read(a, 128), "42");
  // A failed pass leaves the position: what follows is read as it is.
  fake.fault = {fake.CallCount() + 1, DosGeneralFailure, false};
  EXPECT_EQ(readAhead.PassHole(a, passed), DosGeneralFailure);
  EXPECT_EQ(Read(a, 128), "");
}

TEST_F(ReadAheadTest, ServesOnlyRegularFilesOpenedForReading) {
  fake.files["a"].bytes = std::string(300, 'a');
  fake.files["b"].bytes = std::string(300, 'b');
  fake.files["rw"].bytes = std::string(300, 'w');
  fake.files["tty"] = {std::string(300, 't'), false, false, true};
  fake.files["c"].bytes = std::string(300, 'c');
  fake.standardInput = std::string(300, 'i');
  const uint16_t a = Open("a", OpenAccess::ReadOnly);
  const uint16_t rw = Open("rw", OpenAccess::ReadWrite);
  const uint16_t tty = Open("tty", OpenAccess::ReadOnly);
  const uint16_t b = Open("b", OpenAccess::ReadOnly);
  // Both blocks are taken: a third file is read as asked.
  const uint16_t c = Open("c", OpenAccess::ReadOnly);
  for (uint16_t h : {uint16_t{0}, a, rw, tty, b, c}) {
    EXPECT_EQ(Read(h, 128).size(), 128u);
    EXPECT_EQ(Read(h, 128).size(), 128u);
  }
  // The first read of a file goes to the host as it is.
  EXPECT_EQ(ReadsOf(fake, "a"), (std::vector<int64_t>{128, Block}));
  EXPECT_EQ(ReadsOf(fake, "b"), (std::vector<int64_t>{128, Block}));
  EXPECT_EQ(ReadsOf(fake, "rw"), (std::vector<int64_t>{128, 128}));
  EXPECT_EQ(ReadsOf(fake, "tty"), (std::vector<int64_t>{128, 128}));
  EXPECT_EQ(ReadsOf(fake, "c"), (std::vector<int64_t>{128, 128}));
  EXPECT_EQ(ReadsOf(fake, ""), (std::vector<int64_t>{128, 128}));

  // A closed file's block serves the next file opened.
  EXPECT_EQ(readAhead.Close(a), 0);
  fake.files["d"].bytes = std::string(300, 'd');
  const uint16_t d = Open("d", OpenAccess::ReadOnly);
  EXPECT_EQ(Read(d, 100), std::string(100, 'd'));
  EXPECT_EQ(Read(d, 100), std::string(100, 'd'));
  EXPECT_EQ(ReadsOf(fake, "d"), (std::vector<int64_t>{100, Block}));
}

// A handle served again, or opened again by a host that reused it, keeps
// one block: the other still serves the next file.
TEST_F(ReadAheadTest, AHandleServedAgainHoldsOneBlock) {
  fake.standardInput = std::string(300, 'i');
  fake.files["a"].bytes = std::string(300, 'a');
  readAhead.Serve(0);
  readAhead.Serve(0);
  const uint16_t a = Open("a", OpenAccess::ReadOnly);
  EXPECT_EQ(Read(a, 128), std::string(128, 'a'));
  EXPECT_EQ(Read(a, 128), std::string(128, 'a'));
  EXPECT_EQ(ReadsOf(fake, "a"), (std::vector<int64_t>{128, Block}));
}

// A host may hand out again a handle whose close failed, while its block is
// still held (here: a block served for the handle before it is made): a
// file made, or opened for writing, under that handle holds no block, and
// both blocks still serve the files read after it.
TEST_F(ReadAheadTest, AHandleMadeOrOpenedForWritingDropsTheBlockItHeld) {
  for (const bool made : {true, false}) {
    SCOPED_TRACE(made ? "made" : "opened for writing");
    fake = FakePlatform{};
    fake.files["a"].bytes = std::string(300, 'a');
    fake.files["b"].bytes = std::string(300, 'b');
    if (!made) fake.files["w"].bytes = "old";
    ReadAheadPlatform front(fake);
    const uint16_t next = 5;  // the fake's first handle
    front.Serve(next);
    uint16_t w = 0;
    EXPECT_EQ(made ? front.CreateNew("w", w) : front.Open("w", OpenAccess::ReadWrite, w), 0);
    EXPECT_EQ(w, next);
    for (const char* name : {"a", "b"}) {
      uint16_t h = 0;
      EXPECT_EQ(front.Open(name, OpenAccess::ReadOnly, h), 0);
      uint8_t bytes[128];
      uint16_t got = 0;
      EXPECT_EQ(front.Read(h, bytes, 128, got), 0);
      EXPECT_EQ(front.Read(h, bytes, 128, got), 0);
      EXPECT_EQ(ReadsOf(fake, name), (std::vector<int64_t>{128, Block})) << name;
    }
  }
}

// Only a program that hands standard input to no one asks for this.
TEST_F(ReadAheadTest, ServesStandardInputWhenAskedAndGivesTheSameBytes) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += std::to_string(i) + ' ';
  fake.standardInput = bytes;
  fake.readPiece = 1000;
  readAhead.Serve(0);
  std::string got;
  for (std::string piece = Read(0, 128); !piece.empty(); piece = Read(0, 128)) got += piece;
  EXPECT_EQ(got, bytes);
  const std::vector<int64_t> asked = ReadsOf(fake, "");
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ(asked[0], 128);
  for (size_t i = 1; i < asked.size(); ++i) EXPECT_EQ(asked[i], Block);
}

TEST_F(ReadAheadTest, AsksAgainAfterAShortReadAndAfterTheEnd) {
  fake.files["a"].bytes = "0123456789";
  fake.readPiece = 4;
  const uint16_t a = Open("a", OpenAccess::ReadOnly);
  EXPECT_EQ(Read(a, 3), "012");
  EXPECT_EQ(Read(a, 2), "34");
  EXPECT_EQ(Read(a, 128), "56");
  EXPECT_EQ(Read(a, 128), "789");
  EXPECT_EQ(Read(a, 128), "");
  fake.files["a"].bytes += "AB";
  EXPECT_EQ(Read(a, 128), "AB");
  EXPECT_EQ(ReadsOf(fake, "a").size(), 5u);
}

TEST_F(ReadAheadTest, LeavesTheHostAtTheProgramsPositionForOtherCalls) {
  fake.files["a"].bytes = "0123456789";
  const uint16_t a = Open("a", OpenAccess::ReadOnly);
  EXPECT_EQ(Read(a, 1), "0");
  EXPECT_EQ(Read(a, 2), "12");
  EXPECT_EQ(readAhead.BufferedBytes(a), 7u);
  EXPECT_EQ(readAhead.BufferedBytes(0), 0u);  // a handle with no block
  uint32_t position = 99;
  EXPECT_EQ(readAhead.Seek(a, 2, SeekOrigin::Current, position), 0);
  EXPECT_EQ(position, 5u);
  EXPECT_EQ(Read(a, 2), "56");
  EXPECT_EQ(readAhead.Seek(a, 1, SeekOrigin::Start, position), 0);
  EXPECT_EQ(Read(a, 2), "12");
  EXPECT_EQ(readAhead.Truncate(a), DosAccessDenied);
  EXPECT_EQ(fake.PositionOf(a), 3u);
  EXPECT_EQ(Read(a, 128), "3456789");
}

TEST_F(ReadAheadTest, KeepsItsBytesWhenGivingThemBackFails) {
  fake.files["a"].bytes = "0123456789";
  const uint16_t a = Open("a", OpenAccess::ReadOnly);
  EXPECT_EQ(Read(a, 3), "012");
  EXPECT_EQ(Read(a, 2), "34");
  fake.fault.at = fake.CallCount() + 1;
  fake.fault.code = DosGeneralFailure;
  uint32_t position = 0;
  EXPECT_EQ(readAhead.Seek(a, 0, SeekOrigin::Start, position), DosGeneralFailure);
  EXPECT_EQ(Read(a, 128), "56789");
}

// A grading world, run once on the fake and once through the read-ahead.
struct World {
  const char* what;
  std::string tail;
  std::string reference;
  std::string answer;  // "" for no answer file
  uint16_t piece;
  uint32_t answerFailsAfter;
  std::string input;
};

constexpr uint16_t Whole = 0xFFFF;
constexpr uint32_t Never = UINT32_MAX;

FakePlatform Build(const World& w) {
  FakePlatform fake;
  fake.commandTail = w.tail;
  fake.files["3.OUT"].bytes = w.reference;
  if (!w.answer.empty()) fake.files["ruv.out"].bytes = w.answer;
  fake.files["PUNCTAJ.TXT"].bytes = "15\r\n\x1a";
  fake.readPiece = w.piece;
  fake.standardInput = w.input;
  if (w.answerFailsAfter != Never) {
    fake.readFailName = "ruv.out";
    fake.readFailAfter = w.answerFailsAfter;
    fake.readFailCode = DosReadFault;
  }
  return fake;
}

TEST(ReadAheadGradingTest, EndsEveryRunAsWithoutIt) {
  const std::string blanks(3 * Block + 5, ' ');
  const World worlds[] = {
      {"correct", "3 Ana", "42\r\n", "42\r\n", Whole, Never, ""},
      {"incorrect", "3 Ana", "42\r\n", "-17 and more\r\n", Whole, Never, ""},
      {"absent", "3 Ana", "42\r\n", "", Whole, Never, ""},
      {"bad number", "3 Ana", "42\r\n", "4x2\r\n", Whole, Never, ""},
      {"end-of-file mark", "3 Ana", "42\r\n",
       "\x1a"
       "42\r\n",
       Whole, Never, ""},
      {"many blocks", "3 Ana", "42\r\n", blanks + "42\r\n", Whole, Never, ""},
      {"many blocks, short reads", "3 Ana", "42\r\n", blanks + "42\r\n", 1000, Never, ""},
      {"token across blocks", "3 Ana", "12345\r\n", std::string(Block - 3, '\t') + "12345\r\n",
       Whole, Never, ""},
      {"read fails in the token", "3 Ana", "12\r\n", blanks + "123456\r\n", Whole, 3 * Block + 7,
       ""},
      {"read fails at a block's end", "3 Ana", "12\r\n", blanks + "123456\r\n", Whole, Block, ""},
      {"read fails at once", "3 Ana", "12\r\n", "12\r\n", Whole, 0, ""},
      {"standard input", "", "42\r\n", "42\r\n", 7, Never, "42\r\n"},
  };
  for (const World& w : worlds) {
    SCOPED_TRACE(w.what);
    FakePlatform direct = Build(w);
    const int directStatus = RunGrader(direct);
    FakePlatform behind = Build(w);
    ReadAheadPlatform readAhead(behind);
    EXPECT_EQ(RunGrader(behind, readAhead), directStatus);
    EXPECT_EQ(behind.standardOutput, direct.standardOutput);
    for (const auto& [name, file] : direct.files) {
      EXPECT_EQ(behind.BytesOf(name), file.bytes) << name;
    }
    EXPECT_EQ(behind.files.size(), direct.files.size());
  }
}

}  // namespace
}  // namespace ruv::testing
