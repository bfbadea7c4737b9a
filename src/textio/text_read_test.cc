// The number reader and the converter, with every case read at every refill
// cut.
#include "textio/text_read.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support/fake_host_test.h"
#include "textio/text_write.h"

namespace ruv::testing {
namespace {

using namespace std::string_literals;

// An input, what ReadWholeNumber gives and leaves for it, and the characters unread after that
// call and after a SkipRestOfLine that follows. Where code is not 0 the skip refuses to scan, so
// both unread texts must be equal: "12abc" CR LF "X" keeps its CR LF through both calls.
struct ReadCase {
  std::string bytes;
  int32_t value;
  uint16_t code;
  std::string unreadAfterRead;
  std::string unreadAfterSkip;
};

// These fill the 32-character token to its limit. 32 zeros and a 7 convert to 0 and leave the 7
// unread; 31 zeros and "1234" convert to 1 and leave "234". They must stay above ReadCases, which
// copies them during initialization: within one source file, that runs in order of definition.
const std::string Zeros31(31, '0');
const std::string Zeros32(32, '0');

const ReadCase ReadCases[] = {
    {"  -0042 rest\r\nX", -42, 0, " rest\r\nX", "X"},
    {"", 0, 0, "", ""},
    {"\r\n \r\n", 0, 0, "", ""},
    {" \t \t", 0, 0, "", ""},
    {"12abc\r\nX", 0, IoBadNumber, "\r\nX", "\r\nX"},
    {"12 abc\r\nX", 12, 0, " abc\r\nX", "X"},
    {"\t7\t", 7, 0, "\t", ""},
    {"\0"s
     "5",
     5, 0, "", ""},
    {"\x1a"
     "5",
     0, 0,
     "\x1a"
     "5",
     "\x1a"
     "5"},
    {"5\x1a", 5, 0, "\x1a", "\x1a"},
    {"$FF", 255, 0, "", ""},
    {"$ff", 255, 0, "", ""},
    // Every end of each range of hex digits.
    {"$aAfF09", 0xAAFF09, 0, "", ""},
    {"$g", 0, IoBadNumber, "", ""},
    {"-$10", -16, 0, "", ""},
    {"+5", 5, 0, "", ""},
    {"-0", 0, 0, "", ""},
    {"$FFFFFFFF", -1, 0, "", ""},
    {"$80000000", INT32_MIN, 0, "", ""},
    {"$000000001", 1, 0, "", ""},
    {"2147483647", INT32_MAX, 0, "", ""},
    {"-2147483648", INT32_MIN, 0, "", ""},
    {"65536", 65536, 0, "", ""},
    {"$100000000", 0, IoBadNumber, "", ""},
    {"$", 0, IoBadNumber, "", ""},
    {"$G", 0, IoBadNumber, "", ""},
    {"2147483648", 0, IoBadNumber, "", ""},
    {"-2147483649", 0, IoBadNumber, "", ""},
    {"99999999999999999999", 0, IoBadNumber, "", ""},
    {"0x1A", 0, IoBadNumber, "", ""},
    {"1e3", 0, IoBadNumber, "", ""},
    {"12,5", 0, IoBadNumber, "", ""},
    {"+-5", 0, IoBadNumber, "", ""},
    {"--5", 0, IoBadNumber, "", ""},
    {"-", 0, IoBadNumber, "", ""},
    {"+", 0, IoBadNumber, "", ""},
    {"\xEF\xBB\xBF"
     "5",
     0, IoBadNumber, "", ""},
    {Zeros32 + "7\r\nX", 0, 0, "7\r\nX", "X"},
    {Zeros31 + "1234", 1, 0, "234", ""},
    {"-" + Zeros31 + "5", 0, 0, "5", ""},
    {"5\r\nX", 5, 0, "\r\nX", "X"},
    {"5\rX", 5, 0, "\rX", "X"},
    {"5\nX\r\nY", 5, 0, "\nX\r\nY", "Y"},
    {"5\r\r\n", 5, 0, "\r\r\n", "\r\n"},
    {"5 a\x1a"
     "b\r\n",
     5, 0,
     " a\x1a"
     "b\r\n",
     "\x1a"
     "b\r\n"},
    // Cut points that matter most: a token and a CR LF across the 128-byte
    // refill of the whole-buffer reads.
    {std::string(125, ' ') + "12345\r\nX", 12345, 0, "\r\nX", "X"},
    {std::string(126, ' ') + "7\r\nX", 7, 0, "\r\nX", "X"},
    // The same across a refill of the read-ahead's block.
    {std::string(ReadAheadPlatform::BlockSize - 2, ' ') + "12345\r\nX", 12345, 0, "\r\nX", "X"},
};

// Every reading test runs on the fake itself and through the read-ahead in
// front of it, which must not change what the reader sees.
enum class Route { Direct, ReadAhead };

class ReadWholeNumberTest : public FakeHostTest, public ::testing::WithParamInterface<Route> {
 protected:
  // The route is chosen in the constructor, so it is in place before a test body opens its file.
  ReadWholeNumberTest() {
    if (GetParam() == Route::ReadAhead) ReadThroughReadAhead();
  }
};

// The lambda turns the route into the test name's suffix; without it the two runs would be told
// apart only by their index.
INSTANTIATE_TEST_SUITE_P(Routes, ReadWholeNumberTest,
                         ::testing::Values(Route::Direct, Route::ReadAhead),
                         [](const ::testing::TestParamInfo<Route>& route) {
                           return route.param == Route::Direct ? "Direct" : "ReadAhead";
                         });

TEST_P(ReadWholeNumberTest, GivesTheSameAtEveryRefillCut) {
  for (const ReadCase& c : ReadCases) {
    // Pieces of 1 force a refill after every character, so a scanner's phase and gathered token
    // must outlive each run it is handed; 128 is the whole buffer, beyond which a larger piece
    // could change nothing.
    for (uint16_t piece = 1; piece <= 128; ++piece) {
      SCOPED_TRACE(::testing::Message() << "input '" << c.bytes << "', pieces of " << piece);
      // The code outlives each pass, and a leftover one would make the next scan refuse its input.
      PendingIoError = 0;
      TextFile& f = Reading(c.bytes, piece);
      EXPECT_EQ(ReadWholeNumber(f), c.value);
      EXPECT_EQ(PendingIoError, c.code);
      EXPECT_EQ(Unread(), c.unreadAfterRead);
      SkipRestOfLine(f);
      EXPECT_EQ(PendingIoError, c.code);
      EXPECT_EQ(Unread(), c.unreadAfterSkip);
    }
  }
}

// The first read consumes the two blanks and stops on the mark with no token, which gives 0 and no
// code. Later rounds start on the mark itself, so neither scanner may step over it, however often
// it is called.
TEST_P(ReadWholeNumberTest, NeverConsumesTheEndOfFileMark) {
  TextFile& f = Reading(
      "  \x1a"
      "5\r\n");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ReadWholeNumber(f), 0);
    SkipRestOfLine(f);
    EXPECT_EQ(PendingIoError, 0);
    EXPECT_EQ(Unread(),
              "\x1a"
              "5\r\n");
  }
}

// A sparse file's holes read as NUL bytes. Where the reader passes them
// over (blanks before the number, the rest of a line) the host passes a
// hole at once, and never reads in it; where a NUL byte ends what is read
// (the number, the byte after a CR) nothing is passed. Either way the value,
// the code and what stays unread are those of the same bytes without holes.
// (A pass that fails reads the hole: the failure sweep fails each call.)
TEST_P(ReadWholeNumberTest, PassesAHoleAsTheNulBytesItReadsAs) {
  const std::string zeros(5000, '\0');
  struct Case {
    std::string bytes;
    uint32_t from, to;  // the hole
    bool passed;
  };
  const Case cases[] = {
      {"  " + zeros + "42\r\nX", 2, 5002, true},
      {"42\n" + zeros, 3, 5003, true},
      {"4" + zeros + "2\r\nX", 1, 5001, true},
      {"42\r" + zeros + "\nX", 3, 5003, false},
      // The sign alone is no number: the rest of the line is not read.
      {"-" + zeros + "5", 1, 5001, false},
      {zeros + "\x1a"
               "7",
       0, 5000, true},
  };
  for (const Case& c : cases) {
    {
      SCOPED_TRACE(::testing::Message() << "hole [" << c.from << ", " << c.to << ")");
      PendingIoError = 0;
      fake = {};
      TextFile& dense = Reading(c.bytes);
      const int32_t value = ReadWholeNumber(dense);
      const uint16_t code = PendingIoError;
      const std::string afterRead = Unread();
      SkipRestOfLine(dense);
      const std::string afterSkip = Unread();
      CloseTextFile(dense);

      PendingIoError = 0;
      fake = {};
      fake.files["in.txt"].holes = {{c.from, c.to}};
      TextFile& sparse = Reading(c.bytes);
      EXPECT_EQ(ReadWholeNumber(sparse), value);
      EXPECT_EQ(PendingIoError, code);
      EXPECT_EQ(Unread() == afterRead, true);
      SkipRestOfLine(sparse);
      EXPECT_EQ(PendingIoError, code);
      EXPECT_EQ(Unread() == afterSkip, true);
      bool passed = false;
      for (const FakePlatform::Call& call : fake.calls) {
        passed |= call.op == FakePlatform::Op::PassHole && call.position > c.from;
        if (call.op == FakePlatform::Op::Read) {
          EXPECT_FALSE(call.position > c.from + 128 && call.position < c.to) << call.position;
        }
      }
      EXPECT_EQ(passed, c.passed);
    }
  }
}

// A routine slot is a plain function pointer and can't carry state, so the count and the result to
// return are kept here. They last from one test instance to the next and must be set before use.
int flushCalls = 0;
uint16_t flushResult = 0;
uint16_t CountingFlush(TextFile&) {
  ++flushCalls;
  return flushResult;
}

// A file open for reading has no flush routine; a record given one has it
// called once the rest of the line is skipped, with its code recorded, and
// not when the skip is refused.
TEST_P(ReadWholeNumberTest, SkipRestOfLineCallsTheFlushRoutineOfAFileThatHasOne) {
  TextFile& f = Reading("1 2\r\n3\r\n4\r\n");
  EXPECT_EQ(f.flushRoutine, nullptr);
  SkipRestOfLine(f);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(Unread(), "3\r\n4\r\n");

  flushCalls = 0;
  flushResult = 0;
  f.flushRoutine = CountingFlush;
  SkipRestOfLine(f);
  EXPECT_EQ(flushCalls, 1);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(Unread(), "4\r\n");

  flushResult = 7;
  // This skip still consumes "4" CR LF: the 7 is recorded only after the scan is over, and it is
  // the next call that is refused.
  SkipRestOfLine(f);
  EXPECT_EQ(flushCalls, 2);
  EXPECT_EQ(PendingIoError, 7);

  SkipRestOfLine(f);
  EXPECT_EQ(flushCalls, 2);
  EXPECT_EQ(PendingIoError, 7);

  // At the end of the file the skip has gone as far as it can.
  PendingIoError = 0;
  flushResult = 0;
  SkipRestOfLine(f);
  EXPECT_EQ(flushCalls, 3);
  EXPECT_EQ(PendingIoError, 0);
}

// The check for a pending code comes before the first refill, so no read is made. The token stays
// empty and is never converted, which keeps the 7 from being replaced by IoBadNumber.
TEST_P(ReadWholeNumberTest, RefusesWhileACodeIsPending) {
  TextFile& f = Reading("42\r\nX");
  PendingIoError = 7;
  EXPECT_EQ(ReadWholeNumber(f), 0);
  SkipRestOfLine(f);
  EXPECT_EQ(PendingIoError, 7);
  EXPECT_EQ(Unread(), "42\r\nX");
  EXPECT_EQ(fake.CountOf(FakePlatform::Op::Read), 0u);
}

TEST_P(ReadWholeNumberTest, RefusesAFileNotOpenForReading) {
  TextFile& closed = Bound("in.txt");
  EXPECT_EQ(ReadWholeNumber(closed), 0);
  EXPECT_EQ(PendingIoError, IoNotOpenForReading);

  // Without this reset the skip would be refused for the code left by the read above, and the
  // check below would pass without testing the mode.
  PendingIoError = 0;
  SkipRestOfLine(closed);
  EXPECT_EQ(PendingIoError, IoNotOpenForReading);

  PendingIoError = 0;
  TextFile writing = {};
  BindTextFile(writing, Text("out.txt"));
  CreateForWriting(writing);
  EXPECT_EQ(ReadWholeNumber(writing), 0);
  EXPECT_EQ(PendingIoError, IoNotOpenForReading);
  EXPECT_EQ(fake.CountOf(FakePlatform::Op::Read), 0u);

  // A device open for writing has a flush routine: skipping a line of it is
  // refused before that routine is reached.
  PendingIoError = 0;
  // Set before the create, because the open is what asks whether the handle is a device.
  fake.standardOutputIsDevice = true;
  TextFile console = {};
  BindTextFile(console, Text(""));
  CreateForWriting(console);
  WriteText(console, Text("kept"), 0);
  SkipRestOfLine(console);
  EXPECT_EQ(PendingIoError, IoNotOpenForReading);
  EXPECT_EQ(fake.standardOutput, "");
  EXPECT_EQ(console.bufferPos, 4);
}

// The fake delivers deliveredBeforeFailure bytes and then fails the read. With 5 bytes of "
// 123456" the token is "123": it converts to 123 and the read's code stays. With 5 of "  12a456"
// the token "12a" fails, and IoBadNumber replaces the read's code. With 3 blanks there is no
// token, so the result is 0 and the read's code stays.
struct FailedReadCase {
  std::string bytes;
  uint32_t deliveredBeforeFailure;
  int32_t value;
  uint16_t code;
};

// A failed refill ends the scan as the end of the file does; what was
// gathered before it is still converted.
TEST_P(ReadWholeNumberTest, ConvertsWhatCameBeforeAFailedRead) {
  const FailedReadCase cases[] = {
      {"  123456\r\n", 5, 123, DosReadFault},
      {"  12a456\r\n", 5, 0, IoBadNumber},
      {"     7\r\n", 3, 0, DosReadFault},
      {std::string(ReadAheadPlatform::BlockSize - 2, ' ') + "123456\r\n",
       ReadAheadPlatform::BlockSize + 1, 123, DosReadFault},
  };
  for (const FailedReadCase& c : cases) {
    for (uint16_t piece = 1; piece <= 8; ++piece) {
      SCOPED_TRACE(::testing::Message() << "input '" << c.bytes << "', pieces of " << piece);
      PendingIoError = 0;
      fake.readFailName = "in.txt";
      fake.readFailAfter = c.deliveredBeforeFailure;
      fake.readFailCode = DosReadFault;
      TextFile& f = Reading(c.bytes, piece);
      EXPECT_EQ(ReadWholeNumber(f), c.value);
      EXPECT_EQ(PendingIoError, c.code);
      // The scan took all that was delivered, and the failed refill left the buffer empty.
      EXPECT_EQ(f.bufferPos, f.bufferEnd);
    }
  }
}

// errorPosition is 0 on success, otherwise leading blanks plus the converter's stop index plus 1:
// "  $" stops at index 1 after 2 blanks, giving 4.
struct ParseCase {
  std::string text;
  int32_t value;
  uint16_t errorPosition;
};

// Overflow is caught at two places. "2684354560" has reached 268435456 before its tenth digit, so
// it stops there, at 10. "2684354559" has reached only 268435455, takes all ten digits and fails
// the sign check at the end, at 11. A leading tab is no blank here, though ReadWholeNumber skips
// one.
TEST(ParseWholeNumberTest, GivesValueOrThePositionWhereItStopped) {
  const ParseCase cases[] = {
      {"5", 5, 0},
      {"  12", 12, 0},
      {"  -0042", -42, 0},
      {" $1f", 31, 0},
      {"", 0, 1},
      {" ", 0, 2},
      {"   ", 0, 4},
      {"  $", 0, 4},
      {"12 ", 0, 3},
      {"\t5", 0, 1},
      {"x", 0, 1},
      {"12abc", 0, 3},
      {"0x10", 0, 2},
      {"-", 0, 2},
      {"$", 0, 2},
      {"+-5", 0, 2},
      {"$-5", 0, 2},
      {"2147483648", 0, 11},
      {"-2147483649", 0, 12},
      {"2684354559", 0, 11},
      {"2684354560", 0, 10},
      {"3000000000", 0, 10},
      {"$1FFFFFFFF", 0, 10},
      {"$FFFFFFFFx", 0, 10},
      {"-$FFFFFFFF", 1, 0},
      {"-2147483648", INT32_MIN, 0},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE("text '" + c.text + "'");
    // No case expects 99, so a position left unwritten shows up.
    uint16_t errorPosition = 99;
    EXPECT_EQ(ParseWholeNumber(Text(c.text), errorPosition), c.value);
    EXPECT_EQ(errorPosition, c.errorPosition);
  }
}

// A lone blank is skipped and leaves nothing to convert; a lone sign or "$" is consumed with
// nothing after it. Both give position 2. The other 256 - 10 - 4 = 242 codes stop at position 1.
TEST(ParseWholeNumberTest, OneCharacterTextsGiveADigitOrZero) {
  int failingAtOne = 0;
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    uint16_t errorPosition = 99;
    const int32_t value = ParseWholeNumber(ShortString::OfChar(c), errorPosition);
    if (c >= '0' && c <= '9') {
      EXPECT_EQ(value, c - '0');
      EXPECT_EQ(errorPosition, 0);
    } else if (c == ' ' || c == '$' || c == '+' || c == '-') {
      EXPECT_EQ(value, 0) << code;
      EXPECT_EQ(errorPosition, 2) << code;
    } else {
      EXPECT_EQ(value, 0) << code;
      EXPECT_EQ(errorPosition, 1) << code;
      ++failingAtOne;
    }
  }
  EXPECT_EQ(failingAtOne, 242);
}

// Only the text's own characters count, whatever lies past its length.
TEST(ParseWholeNumberTest, ReadsNothingPastTheTextsLength) {
  ShortString blanks = Text("   ");
  // The third blank stays in the array past the shortened length. Counting it would give position
  // 4 instead of 3.
  blanks.length = 2;
  uint16_t errorPosition = 0;
  EXPECT_EQ(ParseWholeNumber(blanks, errorPosition), 0);
  EXPECT_EQ(errorPosition, 3);
}

TEST(ParseWholeNumberTest, LeavesThePendingCodeAlone) {
  PendingIoError = 5;
  uint16_t errorPosition = 0;
  ParseWholeNumber(Text("abc"), errorPosition);
  EXPECT_EQ(PendingIoError, 5);
  // The code is global and this test has no fixture, so it is cleared by hand for whatever runs
  // next.
  PendingIoError = 0;
}

}  // namespace
}  // namespace ruv::testing
