// Writing a checker's files: what WriteFileAt leaves open or closed when a
// step fails, and the paths that fit in a JoinedPath.
#include "checker/checker_output.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_host_test.h"

namespace ruv::testing {
namespace {

using Op = FakePlatform::Op;
using CheckerOutputTest = FakeHostTest;

// Makes a file, or empties one, and closes exactly the handle it opened:
// nothing after a failed open, the file after a failed cut.
TEST_F(CheckerOutputTest, WriteFileAtClosesOnlyWhatItOpened) {
  struct Case {
    const char* what;
    bool exists;
    Op failing;  // Op::StandardText: none
    uint16_t status;
    size_t closes;
    std::optional<std::string> after;
  };
  const Case cases[] = {
      {"a new file", false, Op::StandardText, 0, 1, "text"},
      {"an existing file is emptied first", true, Op::StandardText, 0, 1, "text"},
      {"a failed create", false, Op::CreateNew, DosAccessDenied, 0, std::nullopt},
      {"a failed open of an existing file", true, Op::Open, DosAccessDenied, 0, "old bytes"},
      {"a failed cut", true, Op::Truncate, DosAccessDenied, 1, "old bytes"},
      {"a failed write", false, Op::Write, DosWriteFault, 1, ""},
      {"a failed close", false, Op::Close, DosGeneralFailure, 1, "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake = FakePlatform{};
    if (c.exists) fake.files["f"].bytes = "old bytes";
    if (c.failing != Op::StandardText) {
      // A clean run on a copy says where the failing call comes.
      FakePlatform clean = fake;
      UseHost(clean);
      EXPECT_EQ(WriteFileAt("f", TextOf("text")), 0);
      for (uint32_t i = 0; i < clean.CallCount(); ++i) {
        if (clean.calls[i].op == c.failing) fake.fault = {i + 1, c.status, false};
      }
      ASSERT_NE(fake.fault.at, 0u);
      UseHost(fake);
    }
    EXPECT_EQ(WriteFileAt("f", TextOf("text")), c.status) << fake.Log();
    EXPECT_EQ(fake.CountOf(Op::Close), c.closes) << fake.Log();
    EXPECT_EQ(fake.BytesOf("f"), c.after);
  }
}

// The whole path must fit with its closing NUL; a slash is added only where
// the directory has none.
TEST(JoinedPathTest, JoinsWhatFitsAndRefusesTheRest) {
  JoinedPath path;
  EXPECT_TRUE(path.Join("fb", "x"));
  EXPECT_STREQ(path.Text(), "fb/x");
  EXPECT_TRUE(path.Join("fb/", "x"));
  EXPECT_STREQ(path.Text(), "fb/x");
  EXPECT_TRUE(path.Join("", "x"));
  EXPECT_STREQ(path.Text(), "x");

  const std::string longest(JoinedPath::Capacity - 3, 'd');  // with "/x" and the NUL
  EXPECT_TRUE(path.Join(longest.c_str(), "x"));
  EXPECT_EQ(std::string(path.Text()), longest + "/x");
  EXPECT_FALSE(path.Join((longest + "d").c_str(), "x"));
  EXPECT_FALSE(path.Join((longest + "/").c_str(), "xy"));
  EXPECT_FALSE(path.Join(std::string(JoinedPath::Capacity, 'd').c_str(), ""));
  // The directory fits, the slash after it does not.
  EXPECT_FALSE(path.Join(std::string(JoinedPath::Capacity - 1, 'd').c_str(), ""));
}

}  // namespace
}  // namespace ruv::testing
