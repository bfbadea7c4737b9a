// Each checker's protocol through its binary: the forms of its call, its
// exit statuses, its feedback files, its standard output and error, and what
// it makes of outputs that are empty, binary, huge or cut by the
// end-of-file mark, and of a judge's answer that is missing or unreadable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "checker_runs.h"

namespace ruv::testing {
namespace {

using namespace std::string_literals;

// Arguments may name the scratch directory as {dir}, for absolute paths.
std::vector<std::string> Expand(const std::vector<std::string>& args, const ScratchDir& dir) {
  // Only the first {dir} in an argument is replaced; an argument without it passes unchanged. With
  // the scratch directory /tmp/x, "{dir}/in" becomes "/tmp/x/in".
  std::vector<std::string> expanded;
  // Each argument is copied, because the replacement edits it in place while the case tables stay
  // const and are run again for other checkers with other directories.
  for (std::string a : args) {
    if (const size_t at = a.find("{dir}"); at != std::string::npos) {
      // 5 is the length of "{dir}"; the two must change together.
      a.replace(at, 5, dir.path().string());
    }
    expanded.push_back(a);
  }
  return expanded;
}

// A directory holding the judge's answers: ans (42), zero (0), nonumber,
// and a directory named dir.ans; a feedback directory fb.
void PutAnswers(const ScratchDir& dir) {
  // The answers end in CR LF while most outputs in the tables are a bare "42", so an accepted case
  // also shows that line ends play no part in the comparison.
  dir.Put("ans", "42\r\n");
  dir.Put("zero", "0\r\n");
  // This file opens but yields no number, which keeps the 106 failure apart from that of a missing
  // file (code 2).
  dir.Put("nonumber", "forty-two\r\n");
  // A path that exists but cannot be read as a file: the checkers report it with code 5, not the 2
  // of a missing one.
  fs::create_directory(dir / "dir.ans");
  // The directory has to be there before the run: the validator does not create it, as the case
  // with "missing/" expects.
  fs::create_directory(dir / "fb");
}

// Random bytes from a fixed seed, then one of every value: read as the
// grader reads them, they hold no number.
std::string BinaryBytes() {
  // The standard fixes the sequence of mt19937 for a given seed, so the bytes are the same on each
  // platform. A standard distribution would not promise that, hence the plain mask below.
  std::mt19937 random(7);
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>(random() & 0xFF);
  // The random part makes each byte value likely but not certain; this loop guarantees them, the
  // zero byte and the end-of-file mark 0x1A among them. The whole is 4096 + 256 = 4352 bytes.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// What CMS takes as a message as it stands: a control byte fails the
// evaluation (a tab passes), and a line feed would start a second line, which
// CMS reads as a command to its manager. The checker's message has none of
// these bytes, nor any byte above ASCII.
bool IsPrintableForCms(const std::string& text) {
  for (unsigned char c : text) {
    // The gap between the first two ranges is 0x09, the tab. The last test refuses DEL (0x7F)
    // together with all bytes above ASCII. An empty text passes.
    if (c <= 0x08 || (c >= 0x0A && c <= 0x1F) || c >= 0x7F) return false;
  }
  return true;
}

// In the tables None is not the same as "": as an output, None leaves the file out and "" makes an
// empty one; as an expected file, None demands that it does not exist.
const std::optional<std::string> None = std::nullopt;

// ---------------------------------------------------------------------------
// Kattis and DOMjudge

struct KattisCase {
  const char* what;
  std::vector<std::string> args;
  std::string input;  // on standard input
  // 42 accepts, 43 rejects, and 1 stands for a failure on the judge's side, such as a bad call or
  // an unreadable answer.
  int status;
  std::optional<std::string> judgeMessage;  // none: no such file
  std::optional<std::string> teamMessage;
  // Expected only when a test is named and the output is accepted; a rejected output with test=3
  // must leave no score file.
  std::optional<std::string> score;
  std::string err;
};

// Runs one case in a scratch directory of its own, so that feedback files left by one case cannot
// satisfy the next. inputPath takes the place of c.input as standard input; the words of wrapper
// go before the validator's command.
void ExpectKattis(const KattisCase& c, const std::optional<fs::path>& inputPath = {},
                  const std::vector<std::string>& wrapper = {}) {
  SCOPED_TRACE(c.what);
  ScratchDir dir;
  PutAnswers(dir);
  // Written even when inputPath is given; the run then does not read it.
  dir.Put("team.out", c.input);
  const Outcome r = RunProgram(Program::KattisValidator, dir.path(),
                               {.args = Expand(c.args, dir),
                                .input = inputPath.value_or(dir / "team.out"),
                                .wrapper = wrapper});
  // These are EXPECT, not ASSERT, so a wrong status still lets the streams and files be compared
  // and shown.
  EXPECT_EQ(r.status, c.status) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.err);
  // Gives a missing file as nullopt and an empty one as "", which compare unequal; a plain string
  // would make the two look alike.
  const auto file = [&](const char* name) -> std::optional<std::string> {
    const fs::path path = dir / "fb" / name;
    if (!fs::exists(path)) return std::nullopt;
    return ReadBytes(path);
  };
  // All three files are checked in each case, so one written where None is expected fails as much
  // as one that is missing.
  EXPECT_EQ(file("judgemessage.txt"), c.judgeMessage);
  EXPECT_EQ(file("teammessage.txt"), c.teamMessage);
  EXPECT_EQ(file("score.txt"), c.score);
}

TEST(KattisValidator, CallsExitStatusesAndFeedbackFiles) {
  if (OnWindows()) GTEST_SKIP() << "the Kattis and DOMjudge validator runs on Linux";
  // Tu is the number read from the output, OK the one from the judge's answer. The case with
  // output 65578 expects this same text: numbers wrap at 16 bits, and 65578 - 65536 = 42.
  const std::string correct = "correct: Tu:42 OK:42\n";
  // A call with too few arguments gets this on standard error alone, as no feedback directory is
  // known yet.
  const std::string usage = "usage: VALIDATOR input answer feedback_dir [test=N] < output\n";
  // Points go by test: 0 and 9 give 15, 3 gives 5, 5 gives 10. "\x1a" and "42" are separate
  // literals because a hex escape takes all hex digits that follow, and "\x1a42" would be one
  // escape. The 5000 slashes still name fb, since repeated slashes count as one, so only the
  // length can be the reason for refusal.
  const KattisCase cases[] = {
      {"relative paths", {"in", "ans", "fb/"}, "42", 42, correct, None, None, ""},
      {"absolute paths",
       {"{dir}/in", "{dir}/ans", "{dir}/fb/"},
       " +42\r\n",
       42,
       correct,
       None,
       None,
       ""},
      {"no trailing slash", {"in", "ans", "fb"}, "42", 42, correct, None, None, ""},
      {"a test named: its points",
       {"in", "ans", "fb/", "test=3"},
       "65578",
       42,
       correct,
       None,
       "5\n",
       ""},
      {"test 0", {"in", "ans", "fb/", "test=0"}, "42", 42, correct, None, "15\n", ""},
      {"test 5", {"in", "ans", "fb/", "test=5"}, "42", 42, correct, None, "10\n", ""},
      {"empty arguments among the flags",
       {"in", "ans", "fb/", "", "test=9", ""},
       "42",
       42,
       correct,
       None,
       "15\n",
       ""},
      {"wrong answer: no score",
       {"in", "ans", "fb/", "test=3"},
       "17",
       43,
       "wrong answer: Tu:17 OK:42\n",
       "wrong answer: Tu:17\n",
       None,
       ""},
      {"no number",
       {"in", "ans", "fb/"},
       "42abc",
       43,
       "wrong answer: the output holds no whole number (code 106)\n",
       "wrong answer: the output holds no whole number (code 106)\n",
       None,
       ""},
      {"empty output reads 0",
       {"in", "ans", "fb/"},
       "",
       43,
       "wrong answer: Tu:0 OK:42\n",
       "wrong answer: Tu:0\n",
       None,
       ""},
      {"empty output against 0",
       {"in", "zero", "fb/"},
       "",
       42,
       "correct: Tu:0 OK:0\n",
       None,
       None,
       ""},
      {"the end-of-file mark ends the output",
       {"in", "zero", "fb/"},
       "\x1a"
       "42",
       42,
       "correct: Tu:0 OK:0\n",
       None,
       None,
       ""},
      {"an unknown flag",
       {"in", "ans", "fb/", "case_sensitive"},
       "42",
       1,
       "judge error: unknown or repeated flag: case_sensitive\n",
       None,
       None,
       "unknown or repeated flag: case_sensitive\n"},
      {"a test out of range",
       {"in", "ans", "fb/", "test=10"},
       "42",
       1,
       "judge error: unknown or repeated flag: test=10\n",
       None,
       None,
       "unknown or repeated flag: test=10\n"},
      {"a repeated test",
       {"in", "ans", "fb/", "test=3", "test=4"},
       "42",
       1,
       "judge error: unknown or repeated flag: test=4\n",
       None,
       None,
       "unknown or repeated flag: test=4\n"},
      {"a test after test 0",
       {"in", "ans", "fb/", "test=0", "test=3"},
       "42",
       1,
       "judge error: unknown or repeated flag: test=3\n",
       None,
       None,
       "unknown or repeated flag: test=3\n"},
      // Longer than any path the validator holds: it is refused, never
      // written short.
      {"a feedback directory's path too long",
       {"in", "ans", "fb" + std::string(5000, '/')},
       "42",
       1,
       None,
       None,
       None,
       "the feedback directory's path is too long\n"},
      {"no arguments", {}, "42", 1, None, None, None, usage},
      {"two arguments", {"in", "ans"}, "42", 1, None, None, None, usage},
      {"no judge's answer",
       {"in", "missing", "fb/", "test=3"},
       "42",
       1,
       "judge error: the judge's answer cannot be opened (code 2)\n",
       None,
       None,
       "the judge's answer cannot be opened (code 2)\n"},
      {"a directory for the judge's answer",
       {"in", "dir.ans", "fb/"},
       "42",
       1,
       "judge error: the judge's answer cannot be opened (code 5)\n",
       None,
       None,
       "the judge's answer cannot be opened (code 5)\n"},
      {"no number in the judge's answer",
       {"in", "nonumber", "fb/"},
       "42",
       1,
       "judge error: the judge's answer holds no whole number (code 106)\n",
       None,
       None,
       "the judge's answer holds no whole number (code 106)\n"},
      {"no feedback directory",
       {"in", "ans", "missing/"},
       "42",
       1,
       None,
       None,
       None,
       "cannot write judgemessage.txt (code 2)\n"},
  };
  for (const KattisCase& c : cases) ExpectKattis(c);

  // Bytes of every value read as the grader reads them: a verdict.
  ScratchDir dir;
  // Done without ExpectKattis: only the status and the judge's message are of interest here.
  PutAnswers(dir);
  dir.Put("binary", BinaryBytes());
  const Outcome r = RunProgram(Program::KattisValidator, dir.path(),
                               {.args = {"in", "ans", "fb/"}, .input = dir / "binary"});
  // 43 and not 1: bytes that hold no number are the team's wrong answer, not the judge's failure.
  EXPECT_EQ(r.status, 43) << r;
  EXPECT_EQ(ReadBytes(dir / "fb" / "judgemessage.txt"),
            "wrong answer: the output holds no whole number (code 106)\n");
}

TEST(KattisValidator, ReadsAPipeAndCallsAFailedReadTheJudges) {
  if (OnWindows()) GTEST_SKIP() << "the Kattis and DOMjudge validator runs on Linux";
  // sh -c takes the word after its script as $0 and the rest as $@, so the script starts the
  // validator with its own arguments behind the pipe. A pipeline's status is that of its last
  // command, the validator. The 100000 zero bytes exceed the 65536 that a Linux pipe holds by
  // default, and the expected 42 shows that leading zero bytes are skipped.
  ExpectKattis(
      {"from a pipe", {"in", "ans", "fb/"}, "", 42, "correct: Tu:42 OK:42\n", None, None, ""},
      std::nullopt, {"sh", "-c", "{ head -c 100000 /dev/zero; printf 42; } | \"$0\" \"$@\""});
  ScratchDir side;
  // Linux lets a directory be opened for reading but fails the read itself, so this reaches the
  // read error. The status is 1, not 43, as the team is not to blame for it.
  ExpectKattis({"standard input is a directory",
                {"in", "ans", "fb/"},
                "",
                1,
                "judge error: reading the output failed (code 5)\n",
                None,
                None,
                "reading the output failed (code 5)\n"},
               side.path());
}

// ---------------------------------------------------------------------------
// testlib

struct TestlibCase {
  const char* what;
  std::vector<std::string> args;
  std::optional<std::string> output;  // the file "out"; none: no such file
  // 0 is accepted, 1 a wrong answer, 2 an output that is missing or holds no number, 3 a failure
  // of the judge's side or of the call.
  int status;
  // Expected on standard output in each case, and on standard error too when no result file is
  // expected.
  std::string line;                   // the message line
  std::optional<std::string> result;  // the file "res"; none: no such file
};

TEST(TestlibChecker, CallsExitStatusesMessagesAndResultFiles) {
  // The common start of the XML results; each case adds the outcome and the message. The
  // comparison is byte for byte, so the spaces around "=" count, and the XML form ends without the
  // line feed that the plain form has.
  const std::string xml = R"(<?xml version="1.0" encoding="windows-1251"?><result outcome = ")";
  const std::string usage =
      "FAIL usage: CHECKER [--testset T] [--group G] input output answer [result_file [-appes]]\n";
  // "\0"s is a string of one zero byte, where a plain "\0" would convert to an empty one. That
  // output, "4 2" and the zero byte, reads as 4: the number ends at the blank. "0x2A" is refused,
  // with status 2, not read as 0 or 42.
  const TestlibCase cases[] = {
      {"relative paths", {"in", "out", "ans"}, "42", 0, "ok Tu:42 OK:42\n", None},
      {"absolute paths", {"{dir}/in", "{dir}/out", "{dir}/ans"}, "42", 0, "ok Tu:42 OK:42\n", None},
      {"a test set and a group first",
       {"--testset", "tests", "--group", "1", "in", "out", "ans"},
       "42",
       0,
       "ok Tu:42 OK:42\n",
       None},
      {"a group alone",
       {"--group", "samples", "in", "out", "ans"},
       "42",
       0,
       "ok Tu:42 OK:42\n",
       None},
      {"a result file",
       {"in", "out", "ans", "res"},
       "42",
       0,
       "ok Tu:42 OK:42\n",
       "ok Tu:42 OK:42\n"},
      {"its XML form",
       {"in", "out", "ans", "res", "-appes"},
       "42",
       0,
       "ok Tu:42 OK:42\n",
       xml + R"(accepted">Tu:42 OK:42</result>)"},
      {"wrong answer",
       {"in", "out", "ans", "res", "-appes"},
       "-17",
       1,
       "wrong answer Tu:-17 OK:42\n",
       xml + R"(wrong-answer">Tu:-17 OK:42</result>)"},
      {"no number",
       {"in", "out", "ans", "res", "-appes"},
       "4 2"s + "\0"s,
       1,
       "wrong answer Tu:4 OK:42\n",
       xml + R"(wrong-answer">Tu:4 OK:42</result>)"},
      {"a text that is no number",
       {"in", "out", "ans", "res", "-appes"},
       "0x2A",
       2,
       "wrong output format the output holds no whole number (code 106)\n",
       xml + R"(presentation-error">the output holds no whole number (code 106)</result>)"},
      {"no output",
       {"in", "out", "ans", "res"},
       None,
       2,
       "wrong output format the output file cannot be opened (code 2)\n",
       "wrong output format the output file cannot be opened (code 2)\n"},
      {"a directory for the output",
       {"in", "dir.ans", "ans"},
       "",
       2,
       "wrong output format the output file cannot be opened (code 5)\n",
       None},
      {"empty output against 0", {"in", "out", "zero"}, "", 0, "ok Tu:0 OK:0\n", None},
      {"the end-of-file mark",
       {"in", "out", "zero"},
       "\x1a"
       "42",
       0,
       "ok Tu:0 OK:0\n",
       None},
      {"no judge's answer",
       {"in", "out", "missing", "res", "-appes"},
       "42",
       3,
       "FAIL the judge's answer cannot be opened (code 2)\n",
       xml + R"(fail">the judge's answer cannot be opened (code 2)</result>)"},
      {"a directory for the judge's answer",
       {"in", "out", "dir.ans"},
       "42",
       3,
       "FAIL the judge's answer cannot be opened (code 5)\n",
       None},
      {"no number in the judge's answer",
       {"in", "out", "nonumber"},
       "42",
       3,
       "FAIL the judge's answer holds no whole number (code 106)\n",
       None},
      // Windows says that the directory is missing, not the file.
      {"a result file that cannot be written",
       {"in", "out", "ans", "missing/res"},
       "42",
       3,
       OnWindows() ? "FAIL cannot write the result file (code 3)\n"
                   : "FAIL cannot write the result file (code 2)\n",
       None},
      {"no arguments", {}, "42", 3, usage, None},
      {"two arguments", {"in", "out"}, "42", 3, usage, None},
      {"a fifth argument that is not -appes",
       {"in", "out", "ans", "res", "-xml"},
       "42",
       3,
       usage,
       None},
      {"six arguments", {"in", "out", "ans", "res", "-appes", "x"}, "42", 3, usage, None},
      {"a test set with no value", {"--testset"}, "42", 3, usage, None},
  };
  for (Program checker : TestlibCheckers()) {
    for (const TestlibCase& c : cases) {
      SCOPED_TRACE(std::string(NameOf(checker)) + ": " + c.what);
      // A new directory for each case and checker, since the test below asks whether res exists
      // and an earlier one would mislead it.
      ScratchDir dir;
      PutAnswers(dir);
      // With None the file is left out, which is how the case of a missing output comes about.
      if (c.output) dir.Put("out", *c.output);
      const Outcome r = RunProgram(checker, dir.path(), {.args = Expand(c.args, dir)});
      EXPECT_EQ(r.status, c.status) << r;
      EXPECT_EQ(r.out, c.line);
      const bool toResultFile = c.result.has_value();
      // With a result file the message goes there and standard error stays empty. When that file
      // cannot be written, the case expects None, and so the line on standard error.
      EXPECT_EQ(r.err, toResultFile ? "" : c.line);
      // Also holds for refused calls: with "-xml" as the fifth argument, res is named but must not
      // be made.
      EXPECT_EQ(fs::exists(dir / "res"), toResultFile);
      // The guard is needed: reading *c.result when it is empty is undefined.
      if (toResultFile) {
        EXPECT_EQ(ReadBytes(dir / "res"), *c.result);
      }
    }
  }
}

// The calls of two judges that run a testlib checker as it is. ejudge in
// its testlib mode: "check input output answer" with EJUDGE=1 and
// EJUDGE_TESTLIB_MODE=1 set, reading 0 OK, 1 WA, 2 PE and 3 check failed
// (and 7, points from a "points X" line, which this checker never writes:
// ejudge keeps each test's points itself). Hydro: "checker input
// user_output answer", reading the verdict from standard error (a FAIL it
// counts as a wrong answer).
TEST(TestlibChecker, GivesEjudgeAndHydroTheVerdictsTheyRead) {
  struct JudgeCase {
    const char* what;
    const char* answer;
    std::optional<std::string> output;  // none: no such file
    int status;
    std::string line;
  };
  const JudgeCase cases[] = {
      {"accepted", "ans", "+42\r\n", 0, "ok Tu:42 OK:42\n"},
      {"wrong answer", "ans", "17", 1, "wrong answer Tu:17 OK:42\n"},
      {"no number", "ans", "forty-two", 2,
       "wrong output format the output holds no whole number (code 106)\n"},
      {"no output", "ans", std::nullopt, 2,
       "wrong output format the output file cannot be opened (code 2)\n"},
      {"the judge's answer holds no number", "nonumber", "42", 3,
       "FAIL the judge's answer holds no whole number (code 106)\n"},
  };
  for (Program checker : TestlibCheckers()) {
    for (const JudgeCase& c : cases) {
      SCOPED_TRACE(std::string(NameOf(checker)) + ": " + c.what);
      ScratchDir dir;
      PutAnswers(dir);
      dir.Put("input", "3\n");
      if (c.output) dir.Put("user_output", *c.output);
      const Outcome ejudge = RunProgram(checker, dir.path(),
                                        {.args = {"input", "user_output", c.answer},
                                         .environment = {"EJUDGE=1", "EJUDGE_TESTLIB_MODE=1"}});
      EXPECT_EQ(ejudge.status, c.status) << ejudge;
      EXPECT_EQ(ejudge.out, c.line);
      const Outcome hydro =
          RunProgram(checker, dir.path(), {.args = {"input", "user_output", c.answer}});
      EXPECT_EQ(hydro.err, c.line);
      EXPECT_EQ(hydro.status, c.status) << hydro;
    }
  }
}

TEST(TestlibChecker, ReadsBytesOfEveryValueAndCallsAFailedReadAFailure) {
  for (Program checker : TestlibCheckers()) {
    SCOPED_TRACE(NameOf(checker));
    ScratchDir dir;
    PutAnswers(dir);
    dir.Put("out", BinaryBytes());
    const Outcome r = RunProgram(checker, dir.path(), {.args = {"in", "out", "ans"}});
    // 2 is the testlib counterpart of the validator's 43 for the same bytes.
    EXPECT_EQ(r.status, 2) << r;
    EXPECT_EQ(r.out, "wrong output format the output holds no whole number (code 106)\n");
    if (OnWindows()) continue;
    // Every read of the output fails, by strace's fault injection.
    dir.Put("failing", "5\n");
    // strace's -P limits tracing, and so the injected error, to calls on this path. The judge's
    // answer is still read normally, which pins the failure on the output.
    const std::string failing = (dir.path() / "failing").string();
    const Outcome failed = RunProgram(checker, dir.path(),
                                      {.args = {"in", "failing", "ans"},
                                       .wrapper = {"strace", "-f", "-o", "/dev/null", "-P", failing,
                                                   "-e", "inject=read:error=EIO"}});
    // A read that fails midway is 3, a failure, and not the 2 of an output that could be read but
    // holds no number. strace passes on the status of the program it ran.
    EXPECT_EQ(failed.status, 3) << failed;
    EXPECT_EQ(failed.out, "FAIL reading the output failed (code 31)\n");
  }
}

// A result file that is written but whose close fails was never synced:
// what it holds is not known to be on the disk, so the result is a failure,
// told on standard error, whether the file was made or emptied.
TEST(TestlibChecker, CallsAFailedCloseOfTheResultFileAFailure) {
  if (OnWindows()) GTEST_SKIP() << "strace's fault injection is Linux's";
  for (Program checker : TestlibCheckers()) {
    for (const bool existing : {false, true}) {
      for (const bool xml : {false, true}) {
        SCOPED_TRACE(std::string(NameOf(checker)) + (existing ? ", an existing" : ", a new") +
                     (xml ? " XML" : "") + " result file");
        ScratchDir dir;
        PutAnswers(dir);
        dir.Put("out", "42");
        // Longer than the new result, so that the checker has to empty a file that holds
        // something, not just create one.
        if (existing) dir.Put("res", "an earlier result, longer than the new one\n");
        // The same absolute path goes to the checker and to strace's -P, so only the closing of
        // the result file fails; the closes of the output and the answer go through.
        const std::string result = (dir.path() / "res").string();
        std::vector<std::string> args = {"in", "out", "ans", result};
        if (xml) args.push_back("-appes");
        const Outcome r = RunProgram(checker, dir.path(),
                                     {.args = args,
                                      .wrapper = {"strace", "-f", "-o", "/dev/null", "-P", result,
                                                  "-e", "inject=close:error=EIO"}});
        const std::string line = "FAIL cannot write the result file (code 31)\n";
        EXPECT_EQ(r.status, 3) << r;
        // The line is expected on both streams, unlike in a run whose result file was written,
        // where standard error stays empty.
        EXPECT_EQ(r.out, line);
        EXPECT_EQ(r.err, line);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// CMS

struct CmsCase {
  const char* what;
  std::vector<std::string> args;
  std::optional<std::string> output;  // the file "out"
  int status;
  // The score line, "1.0" or "0.0". It is empty when the judge's side fails, so that no score can
  // be taken from such a run.
  std::string out;
  std::string err;
};

TEST(CmsChecker, CallsOutcomesAndMessages) {
  if (OnWindows()) GTEST_SKIP() << "CMS runs on Linux";
  const std::string usage = "usage: checker input correct_output contestant_output";
  const CmsCase cases[] = {
      {"relative paths", {"in", "ans", "out"}, "42", 0, "1.0\n", "translate:success"},
      {"absolute paths",
       {"{dir}/in", "{dir}/ans", "{dir}/out"},
       "42",
       0,
       "1.0\n",
       "translate:success"},
      {"an extra word", {"in", "ans", "out", "extra"}, "42", 0, "1.0\n", "translate:success"},
      {"wrong answer", {"in", "ans", "out"}, "17", 0, "0.0\n", "translate:wrong"},
      {"no number",
       {"in", "ans", "out"},
       "$",
       0,
       "0.0\n",
       "the output holds no whole number (code 106)"},
      {"bytes of every value",
       {"in", "ans", "out"},
       BinaryBytes(),
       0,
       "0.0\n",
       "the output holds no whole number (code 106)"},
      {"no output",
       {"in", "ans", "out"},
       None,
       0,
       "0.0\n",
       "the output file cannot be opened (code 2)"},
      {"empty output against 0", {"in", "zero", "out"}, "", 0, "1.0\n", "translate:success"},
      {"the end-of-file mark",
       {"in", "zero", "out"},
       "\x1a"
       "42",
       0,
       "1.0\n",
       "translate:success"},
      {"no judge's answer",
       {"in", "missing", "out"},
       "42",
       1,
       "",
       "the judge's answer cannot be opened (code 2)"},
      {"no number in the judge's answer",
       {"in", "nonumber", "out"},
       "42",
       1,
       "",
       "the judge's answer holds no whole number (code 106)"},
      {"no arguments", {}, "42", 1, "", usage},
      {"two arguments", {"in", "ans"}, "42", 1, "", usage},
      {"five arguments", {"in", "ans", "out", "x", "y"}, "42", 1, "", usage},
  };
  // The CMS checker, and the testlib checker's single source compiled as
  // CMS's loader of Polygon packages compiles it.
  for (Program checker : Checkers()) {
    if (RowOf(checker).protocol != Protocol::Cms) continue;
    for (const CmsCase& c : cases) {
      SCOPED_TRACE(std::string(NameOf(checker)) + ": " + c.what);
      ScratchDir dir;
      PutAnswers(dir);
      if (c.output) dir.Put("out", *c.output);
      const Outcome r = RunProgram(checker, dir.path(), {.args = Expand(c.args, dir)});
      EXPECT_EQ(r.status, c.status) << r;
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
      EXPECT_TRUE(IsPrintableForCms(r.err));
    }
  }
}

// ---------------------------------------------------------------------------
// What every checker shares

// The answer's reading keeps one 128-byte buffer and two blocks of the
// read-ahead whatever the output's size.
TEST(Checkers, GradeAHugeOutputWithoutTheirMemoryGrowing) {
  // 100 * 2^20 = 104857600 bytes.
  constexpr off_t HugeSize = off_t{100} << 20;
  for (Program checker : Checkers()) {
    SCOPED_TRACE(NameOf(checker));
    // Peak memory in KB: index 0 for the small output, 1 for the huge one.
    long rss[2] = {0, 0};
    for (int huge = 0; huge < 2; ++huge) {
      ScratchDir dir;
      PutAnswers(dir);
      if (huge != 0) {
        PutHuge(dir / "out", HugeSize, "65578\r\n");
      } else {
        dir.Put("out", "65578\r\n");
      }
      const Outcome r = RunProgram(checker, dir.path(), CallOf(checker, dir.path()));
      // 65578 is accepted against 42 by the 16-bit wrap. The check also shows that the huge run
      // got as far as a verdict, without which its memory figure would mean little.
      EXPECT_EQ(r.status, StatusOf(checker, Judgement::Accepted)) << r;
      rss[huge] = r.maxRssKb;
    }
    // The slack is 4096 KB, against the 102400 KB of the huge output: a checker that held it whole
    // would go far beyond.
    EXPECT_LE(rss[1], rss[0] + 4096) << "a small output peaks at " << rss[0] << " KB";
  }
}

// Run as another user, a judge's answer that may not be read: the message
// says so where the checker's row says its message goes.
TEST(Checkers, CallAnAnswerThatMayNotBeReadTheJudgesFailure) {
  if (OnWindows() || geteuid() != 0) GTEST_SKIP() << "needs root on Linux, to become nobody";
  // Clearing the groups matters: root's supplementary groups would otherwise stay with the process
  // after its user and group change.
  const std::vector<std::string> nobody = {"setpriv", "--reuid=65534", "--regid=65534",
                                           "--clear-groups"};
  for (Program checker : Checkers()) {
    SCOPED_TRACE(NameOf(checker));
    ScratchDir dir;
    PutAnswers(dir);
    dir.Put("out", "42");
    // Permission bits do not stop root, so this takes effect only because the checker runs as
    // nobody.
    fs::permissions(dir / "ans", fs::perms::none);
    // Nobody must be able to write the feedback files; otherwise the validator would fail on these
    // and its message about the answer would be lost.
    fs::permissions(dir / "fb", fs::perms::all);
    Invocation call = CallOf(checker, dir.path());
    call.wrapper = nobody;
    const Outcome r = RunProgram(checker, dir.path(), call);
    // 127 and 126 are the usual statuses for a command not found and one that cannot be executed.
    // GTEST_SKIP returns from the test, so the remaining checkers are not run either.
    if (r.status == 127 || r.status == 126) GTEST_SKIP() << "setpriv cannot run: " << r;
    EXPECT_EQ(r.status, StatusOf(checker, Judgement::JudgeError)) << r;
    // A search, not an equality, because each protocol puts its own words around the message, such
    // as "judge error: " or "FAIL ".
    EXPECT_NE(
        TextOn(r, RowOf(checker).message).find("the judge's answer cannot be opened (code 5)"),
        std::string::npos)
        << r;
  }
}

// A judge that stops reading a checker's standard output makes a write
// there fail, and the failure is a code like any other: no checker is
// ended by SIGPIPE, and each says its verdict as its protocol wants it: a
// checker whose outcome goes to standard output (CMS) fails the evaluation,
// the others still give their verdict.
TEST(Checkers, OutputWhoseReaderHasGoneEndsNoChecker) {
  if (OnWindows()) GTEST_SKIP() << "SIGPIPE is a Linux signal";
  for (Program checker : Checkers()) {
    SCOPED_TRACE(NameOf(checker));
    ScratchDir dir;
    PutAnswers(dir);
    dir.Put("out", "42");
    Invocation call = CallOf(checker, dir.path());
    call.outputReaderGone = true;
    const Outcome r = RunProgram(checker, dir.path(), call);
    // A process ended by SIGPIPE would show that signal here and have no exit status of its own to
    // judge.
    EXPECT_EQ(r.signal, 0) << r;
    // The testlib and Kattis verdicts are carried by the exit status, which a broken pipe does not
    // touch; the CMS score is lost with the pipe, so only a failure can be reported.
    EXPECT_EQ(r.status,
              StatusOf(checker, RowOf(checker).outcomeOnStandardOutput ? Judgement::JudgeError
                                                                       : Judgement::Accepted))
        << r;
  }
}

}  // namespace
}  // namespace ruv::testing
