// Writing texts, whole numbers and line ends, and the pending code.
#include "textio/text_write.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support/fake_host_test.h"

namespace ruv::testing {
namespace {

// Items are written into a file created on the fake host and compared with the bytes still held in
// the file's buffer, because a short item never fills it and so never reaches the host. The cases
// cover alignment, decimal forms, line ends and the refusal of a file not open for writing. The
// last ones set a pending code by hand or arrange a failing host call, to show which writes are
// then dropped.
class TextWriteTest : public FakeHostTest {
 protected:
  // The loops call this once per case: the tests compare the whole buffer, so text left from one
  // case would fail the next.
  TextFile& Writing() {
    fake.files.erase("out.txt");
    CreateForWriting(Bound("out.txt"));
    return file;
  }
  std::string Buffered() const {
    return std::string(reinterpret_cast<const char*>(file.buffer), file.bufferPos);
  }
};

TEST_F(TextWriteTest, TextsAreRightAlignedAndNeverCut) {
  struct Case {
    int16_t width;
    std::string written;
  };
  // Width 5 less length 2 gives three blanks. Widths 1, 0 and -3 give a padding of -1, -2 and -5,
  // and only a positive padding writes blanks.
  for (const Case& c : {Case{5, "   ab"}, Case{1, "ab"}, Case{-3, "ab"}, Case{0, "ab"}}) {
    TextFile& f = Writing();
    WriteText(f, Text("ab"), c.width);
    EXPECT_EQ(Buffered(), c.written) << c.width;
  }
}

TEST_F(TextWriteTest, WholeNumbersAreWrittenInDecimal) {
  struct Case {
    int32_t value;
    int16_t width;
    std::string written;
  };
  // INT32_MIN has no positive int32_t counterpart, so its magnitude is taken unsigned; with the
  // sign it needs 11 characters, the longest case.
  const Case cases[] = {{0, 0, "0"},
                        {15, 0, "15"},
                        {-5, 0, "-5"},
                        {INT32_MIN, 0, "-2147483648"},
                        {INT32_MAX, 0, "2147483647"},
                        {-5, 4, "  -5"}};
  for (const Case& c : cases) {
    TextFile& f = Writing();
    WriteWholeNumber(f, c.value, c.width);
    EXPECT_EQ(Buffered(), c.written) << c.value;
  }
}

TEST_F(TextWriteTest, ALineEndIsCarriageReturnAndLineFeed) {
  TextFile& f = Writing();
  WriteLineEnd(f);
  EXPECT_EQ(Buffered(), "\r\n");
}

TEST_F(TextWriteTest, WritingToAFileNotOpenForWritingLeaves105) {
  TextFile& f = Reading("5");
  WriteText(f, Text("x"), 0);
  EXPECT_EQ(PendingIoError, IoNotOpenForWriting);
  EXPECT_EQ(f.bufferPos, 0);
  EXPECT_EQ(f.bufferEnd, 0);
}

TEST_F(TextWriteTest, TheEmptyTextWithNoWidthDoesNothingAtAll) {
  TextFile& f = Bound("out.txt");
  // Length 0 and padding 0 lead to no put at all, so the file's mode is never looked at. Width 2
  // below asks for two blanks, and that put finds the mode wrong.
  WriteText(f, Text(""), 0);
  EXPECT_EQ(PendingIoError, 0);
  WriteText(f, Text(""), 2);
  EXPECT_EQ(PendingIoError, IoNotOpenForWriting);
}

TEST_F(TextWriteTest, APendingCodeStopsWritesUntilTaken) {
  TextFile& f = Writing();
  PendingIoError = 5;
  WriteText(f, Text("abc"), 0);
  WriteWholeNumber(f, 1, 0);
  WriteLineEnd(f);
  EXPECT_EQ(Buffered(), "");
  EXPECT_EQ(TakeIoResult(), 5);
  // Taking the code also clears it, which is what lets the next write through.
  EXPECT_EQ(TakeIoResult(), 0);
  WriteText(f, Text("abc"), 0);
  EXPECT_EQ(Buffered(), "abc");
}

TEST_F(TextWriteTest, APendingCodeSuppressesTheLineEndAndTheFlush) {
  fake.standardOutputIsDevice = true;
  TextFile& out = Bound("");
  CreateForWriting(out);
  WriteText(out, Text("ab"), 0);
  // Set only after "ab" is in the buffer: a flush would show "ab" on the device, and a line end
  // would move bufferPos to 4.
  PendingIoError = 3;
  WriteLineEnd(out);
  EXPECT_EQ(fake.standardOutput, "");
  EXPECT_EQ(out.bufferPos, 2);
}

// After a failed write of a full buffer, the rest of the same item still goes
// into the emptied buffer; the next item is not written.
TEST_F(TextWriteTest, AFailedWriteLetsTheItemFinishInTheBuffer) {
  TextFile& f = Writing();
  // The 128 letters exactly fill the buffer, so the very next host call is the write that fails.
  fake.fault = {fake.CallCount() + 1, DosWriteFault, false};
  WriteText(f, Text(std::string(128, 'a') + "bc"), 0);
  EXPECT_EQ(PendingIoError, DosWriteFault);
  EXPECT_EQ(Buffered(), "bc");
  WriteText(f, Text("d"), 0);
  EXPECT_EQ(Buffered(), "bc");
  EXPECT_EQ(fake.BytesOf("out.txt"), "");
}

}  // namespace
}  // namespace ruv::testing
