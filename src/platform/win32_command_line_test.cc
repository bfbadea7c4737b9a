// The Windows host's command tail: the text after the program's name as the
// system hands it, with no quote processing.
#include "platform/win32_command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace ruv {
namespace {

// The tail points into commandLine and may stop before its terminator, so the copy takes the
// length and is made while the string still lives.
std::string TailOf(const std::string& commandLine) {
  const CommandTail tail = CommandTailOf(commandLine.c_str());
  return std::string(tail.chars, tail.length);
}

TEST(Win32CommandTailTest, FollowsTheProgramNameAndItsOneSeparator) {
  struct Case {
    const char* commandLine;
    const char* tail;
  };
  // Only a quote in first place delimits the name: ruv"x y".exe ends at the blank after x, and an
  // unclosed opening quote takes the whole line, leaving no tail.
  const Case cases[] = {
      {"ruv-grader.exe", ""},
      {"ruv-grader.exe ", ""},
      {"ruv-grader.exe 3 Ion", "3 Ion"},
      {"ruv-grader 3 \"Ion Popescu\"", "3 \"Ion Popescu\""},
      {"ruv-grader.exe\t3 Ion", "3 Ion"},
      {"ruv-grader.exe   3 Ion", "  3 Ion"},
      {"\"C:\\Contest Tools\\ruv-grader.exe\" 3 Ion", "3 Ion"},
      {"\"C:\\Contest Tools\\ruv-grader.exe\"3 Ion", "3 Ion"},
      {"\"C:\\Contest Tools\\ruv-grader.exe 3 Ion", ""},
      {"C:\\Tools\\ruv\"x y\".exe 3", "y\".exe 3"},
      {" 3 Ion", "3 Ion"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TailOf(c.commandLine), c.tail) << c.commandLine;
  }
}

TEST(Win32CommandTailTest, KeepsAt127Characters) {
  // 202 characters, so the cut keeps "3 " and 125 of the n's.
  const std::string args = "3 " + std::string(200, 'n');
  EXPECT_EQ(TailOf("ruv-grader.exe " + args), args.substr(0, 127));
  // Exactly 127 characters are the longest tail kept whole.
  EXPECT_EQ(TailOf("ruv-grader.exe " + args.substr(0, 127)), args.substr(0, 127));
}

}  // namespace
}  // namespace ruv
