// Splitting the command tail into arguments.
#include "grader/arguments.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_host_test.h"

namespace ruv::testing {
namespace {

using namespace std::string_literals;

class ArgumentsTest : public FakeHostTest {};

TEST_F(ArgumentsTest, WordsAreRunsOfCharactersAbove32) {
  struct Case {
    std::string tail;
    uint8_t n;
    std::string argument;
  };
  const Case cases[] = {
      {" 3 A12", 1, "3"},
      {" 3 A12", 2, "A12"},
      {" 3 A12", 3, ""},
      {"", 1, ""},
      {"   ", 1, ""},
      {"\t3\x01"
       "Ana\x1f"
       "B",
       2, "Ana"},
      {"3 \"Ion Popescu\"", 2, "\"Ion"},
      {"3 \"Ion Popescu\"", 3, "Popescu\""},
      {"3\0Ana"s, 2, "Ana"},
      {"10 \xC8\xE9l\xE8ne", 2, "\xC8\xE9l\xE8ne"},
  };
  for (const Case& c : cases) {
    fake.commandTail = c.tail;
    EXPECT_EQ(AsString(GetArgument(c.n)), c.argument) << "'" << c.tail << "' #" << int{c.n};
  }
}

// The words end where the tail the host gives ends, whatever bytes lie
// past it; a word may reach the last of the 127 bytes.
TEST_F(ArgumentsTest, NothingPastTheTailsLengthIsLookedAt) {
  fake.commandTail = "3 Ana Bob";
  fake.commandTailLength = 4;
  EXPECT_EQ(AsString(GetArgument(2)), "An");
  fake.commandTailLength = 2;
  EXPECT_EQ(AsString(GetArgument(2)), "");
  fake.commandTail = std::string(123, 'x') + " Ana";
  fake.commandTailLength.reset();
  EXPECT_EQ(AsString(GetArgument(2)), "Ana");
}

}  // namespace
}  // namespace ruv::testing
