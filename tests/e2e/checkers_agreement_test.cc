// Each checker's verdict held to the grader's own: the real ruv-grader and
// every checker run side by side on the same two files, over a table of
// pairs made from the grader's edge cases, the answers of the fuzz corpus,
// and random pairs from a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "checker_runs.h"
#include "support/grader_verdict.h"

namespace ruv::testing {
namespace {

using Kind = GraderVerdict::Kind;
using namespace std::string_literals;

const std::string Directory = "<directory>";
// A symbolic link to a file whose reads fail (Linux only).
const std::string FailingReads = "<failing reads>";

struct Pair {
  std::string what;
  std::optional<std::string> answer;  // the judge's answer; none: no such file
  std::optional<std::string> output;  // the contestant's output
};

void Place(const ScratchDir& dir, const std::string& name,
           const std::optional<std::string>& bytes) {
  if (!bytes) return;
  if (*bytes == Directory) {
    fs::create_directory(dir / name);
  } else if (*bytes == FailingReads) {
    fs::create_symlink("/proc/self/mem", dir / name);
  } else {
    dir.Put(name, *bytes);
  }
}

std::string Quoted(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// What the checkers must tell of the grader's verdict, as a pattern.
struct Told {
  Judgement judgement;
  std::string detail;       // for the judges
  std::string contestants;  // for the contestant
};

Told TellOf(const GraderVerdict& v) {
  using J = Judgement;
  const std::string code = std::to_string(v.code);
  switch (v.kind) {
    case Kind::Correct: return {J::Accepted, "Tu:(-?[0-9]+) OK:\\1", "Tu:-?[0-9]+"};
    case Kind::Incorrect: {
      const std::string tu = "Tu:" + std::to_string(v.contestant);
      return {J::WrongAnswer, tu + " OK:" + std::to_string(v.reference), tu};
    }
    case Kind::Absent: {
      const std::string absent = Quoted("the output file cannot be opened (code ") + "[0-9]+\\)";
      return {J::NoAnswer, absent, absent};
    }
    case Kind::Failed: break;
  }
  std::string what;
  J judgement = J::JudgeError;
  if (v.place == ReferenceOpenPlace) {
    what = "the judge's answer cannot be opened";
  } else if (v.place == ReferenceReadPlace) {
    what = v.code == 106 ? "the judge's answer holds no whole number"
                         : "reading the judge's answer failed";
  } else if (v.code == 106) {
    what = "the output holds no whole number";
    judgement = J::NoAnswer;
  } else {
    what = "reading the output failed";
  }
  const std::string detail = Quoted(what + " (code " + code + ")");
  return {judgement, detail, detail};
}

void ExpectMatch(const std::string& text, const std::string& pattern, const std::string& what) {
  EXPECT_TRUE(std::regex_match(text, std::regex(pattern)))
      << what << ": \"" << text << "\" does not match \"" << pattern << "\"";
}

// The messages of each protocol; the exit status is the table's.

void ExpectKattisMessages(const Outcome& r, const fs::path& feedback, const Told& told) {
  const std::string judges = ReadBytes(feedback / "judgemessage.txt");
  switch (told.judgement) {
    case Judgement::Accepted:
      ExpectMatch(judges, "correct: " + told.detail + "\n", "judgemessage.txt");
      EXPECT_FALSE(fs::exists(feedback / "teammessage.txt"));
      break;
    case Judgement::WrongAnswer:
    case Judgement::NoAnswer:
      ExpectMatch(judges, "wrong answer: " + told.detail + "\n", "judgemessage.txt");
      ExpectMatch(ReadBytes(feedback / "teammessage.txt"),
                  "wrong answer: " + told.contestants + "\n", "teammessage.txt");
      break;
    case Judgement::JudgeError:
      ExpectMatch(judges, "judge error: " + told.detail + "\n", "judgemessage.txt");
      ExpectMatch(r.err, told.detail + "\n", "standard error");
      break;
  }
  EXPECT_FALSE(fs::exists(feedback / "score.txt"));
}

void ExpectTestlibMessages(const Outcome& r, const Told& told) {
  static const char* const Prefixes[] = {"ok ", "wrong answer ", "wrong output format ", "FAIL "};
  const std::string line = Quoted(Prefixes[static_cast<int>(told.judgement)]) + told.detail + "\n";
  ExpectMatch(r.err, line, "standard error");
  ExpectMatch(r.out, line, "standard output");
}

void ExpectCmsMessages(const Outcome& r, const Told& told) {
  switch (told.judgement) {
    case Judgement::Accepted:
      EXPECT_EQ(r.out, "1.0\n");
      EXPECT_EQ(r.err, "translate:success");
      break;
    case Judgement::WrongAnswer:
      EXPECT_EQ(r.out, "0.0\n");
      EXPECT_EQ(r.err, "translate:wrong");
      break;
    case Judgement::NoAnswer:
      EXPECT_EQ(r.out, "0.0\n");
      ExpectMatch(r.err, told.detail, "standard error");
      break;
    case Judgement::JudgeError:
      EXPECT_EQ(r.out, "");
      ExpectMatch(r.err, told.detail, "standard error");
      break;
  }
}

// Runs the checker on the pair in dir: its status is the one its row gives
// for the judgement, and its messages say what its protocol says.
void ExpectChecker(Program checker, const ScratchDir& dir, const Told& told) {
  const fs::path feedback = dir / "feedback";
  fs::create_directory(feedback);
  const Outcome r = RunProgram(
      checker, dir.path(),
      CallOf(checker, dir.path(),
             {.input = "3.in", .output = "ruv.out", .answer = "3.OUT", .feedback = "feedback/"}));
  EXPECT_EQ(r.status, StatusOf(checker, told.judgement)) << r;
  switch (RowOf(checker).protocol) {
    case Protocol::Kattis: ExpectKattisMessages(r, feedback, told); break;
    case Protocol::Testlib: ExpectTestlibMessages(r, told); break;
    case Protocol::Cms: ExpectCmsMessages(r, told); break;
  }
  fs::remove_all(feedback);
}

// The text with each CR LF made a line feed alone, as dos2unix makes it:
// CMS's loader of Polygon packages converts the tests' files so on import.
std::string WithoutCarriageReturns(const std::string& text) {
  std::string converted;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    converted += text[i];
  }
  return converted;
}

// Runs the grader, then each checker, on the pair; gives the grader's
// verdict. The checkers that speak CMS's protocol run again on the judge's
// answer with its line ends converted, and must still give the verdict
// that the grader gave on the answer as it was.
GraderVerdict ExpectAgreement(const Pair& pair) {
  SCOPED_TRACE(pair.what);
  ScratchDir dir;
  Place(dir, "3.OUT", pair.answer);
  Place(dir, "ruv.out", pair.output);
  const Outcome graded = RunProgram(Program::Grader, dir.path(), {.args = {"3", "Ana"}});
  const std::optional<GraderVerdict> verdict = ParseGraderRun(graded.status, graded.out);
  if (!verdict) {
    ADD_FAILURE() << "the grader gave " << graded;
    return {};
  }
  SCOPED_TRACE(::testing::PrintToString(*verdict));
  const Told told = TellOf(*verdict);
  // A checker that reads the output on standard input, where it is always
  // there, has the same input only when the output is a regular file.
  const bool outputIsAFile =
      pair.output && *pair.output != Directory && *pair.output != FailingReads;
  for (Program checker : Checkers()) {
    SCOPED_TRACE(NameOf(checker));
    if (RowOf(checker).outputOnStandardInput && !outputIsAFile) continue;
    ExpectChecker(checker, dir, told);
  }
  if (pair.answer && *pair.answer != Directory && *pair.answer != FailingReads &&
      pair.answer->find("\r\n") != std::string::npos) {
    SCOPED_TRACE("the judge's answer with its line ends converted");
    dir.Put("3.OUT", WithoutCarriageReturns(*pair.answer));
    for (Program checker : Checkers()) {
      SCOPED_TRACE(NameOf(checker));
      if (RowOf(checker).protocol == Protocol::Cms) ExpectChecker(checker, dir, told);
    }
  }
  return *verdict;
}

// The kinds of verdict that a set of pairs met, so that each set is seen to
// reach the verdicts it is meant to.
std::vector<std::string> KindsOf(const std::vector<GraderVerdict>& verdicts) {
  std::vector<std::string> kinds;
  for (const GraderVerdict& v : verdicts) {
    std::string kind =
        ::testing::PrintToString(v.kind == Kind::Incorrect ? GraderVerdict{Kind::Incorrect} : v);
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  std::sort(kinds.begin(), kinds.end());
  return kinds;
}

TEST(CheckersAgree, OnTheGradersEdgeCases) {
  const std::string zeros32(32, '0');
  const std::vector<Pair> pairs = {
      {"a plus sign", "42\r\n", "+42\r\n"},
      {"a leading zero", "42\r\n", "042"},
      {"minus zero", "0\r\n", "-0\r\n"},
      {"equal in the low 16 bits", "42\r\n", "65578\r\n"},
      {"40000 is -25536", "40000\r\n", "-25536"},
      {"-32769 is 32767", "32767", "-32769"},
      {"the lowest number is 0", "-2147483648", "0"},
      {"2147483647 is -1", "-1", "2147483647"},
      {"the end-of-file mark hides the number", "5\r\n",
       "\x1a"
       "5\r\n"},
      {"the mark hides it from 0", "0\r\n",
       "\x1a"
       "5\r\n"},
      {"the mark ends a token", "42",
       "4\x1a"
       "2"},
      {"the mark after the answer's number", "42\x1a", "42"},
      {"NUL separates", "5",
       "\0"s
       "5\0"s},
      {"text after the number", "7\r\n", "7 and then some words\r\n"},
      {"text glued to the number", "7\r\n", "7abc\r\n"},
      {"only the first line counts", "7\r\n", "7\r\n8\r\n"},
      {"only the first number counts", "8\r\n", "7\r\n8\r\n"},
      {"hexadecimal", "255", "$FF"},
      {"hexadecimal -1", "-1", "$FFFFFFFF"},
      {"minus hexadecimal", "1", "-$FFFFFFFF"},
      {"a 33-character token is judged by 32", "0", zeros32 + "7"},
      {"31 zeros then 1234", "1234", std::string(31, '0') + "1234"},
      {"out of range", "0", "2147483648"},
      {"empty output against 0", "0\r\n", ""},
      {"empty output against 17", "17\r\n", ""},
      {"blank lines against 17", "17", " \r\n\t\r\n"},
      {"blank lines before the judge's number", "\r\n\r\n17\r\n", "17"},
      {"a lone CR before the judge's line end", "17\r\r\n", "17\r\n"},
      {"the judge's number split by a line end", "1\r\n7", "17"},
      {"a byte-order mark", "5",
       "\xEF\xBB\xBF"
       "5"},
      {"TABs around", "12", "\t12\t"},
      {"1e3", "1", "1e3"},
      {"0x1A", "26", "0x1A"},
      {"+-5", "5", "+-5"},
      {"a lone minus", "0", "-"},
      {"a lone dollar", "0", "$"},
      {"a number far into the file", "9", std::string(40000, ' ') + "65545\r\n"},
      {"the judge's answer holds no number", "x42\r\n", "42\r\n"},
      {"both hold no number: the output is read first", "abc", "xyz"},
      {"an empty judge's answer", "", "0"},
      {"an empty judge's answer against 5", "", "5"},
      {"no judge's answer", std::nullopt, "42\r\n"},
      {"no judge's answer and no number", std::nullopt, "abc"},
      {"a directory for the judge's answer", Directory, "42"},
      {"no output", "42\r\n", std::nullopt},
      {"no output and no judge's answer", std::nullopt, std::nullopt},
      {"a directory for the output", "42\r\n", Directory},
  };
  std::vector<GraderVerdict> verdicts;
  for (const Pair& pair : pairs) verdicts.push_back(ExpectAgreement(pair));
  if (!OnWindows()) {
    ExpectAgreement({"the output's reads fail", "42\r\n", FailingReads});
  }
  EXPECT_EQ(KindsOf(verdicts),
            (std::vector<std::string>{"absent", "correct", "failed with 106 at 113",
                                      "failed with 106 at 139", "failed with 2 at 66",
                                      "failed with 5 at 66", "incorrect Tu:0 OK:0"}));
}

// Every answer in the fuzz corpus, as the output against a few answers and
// as the answer against a few outputs.
TEST(CheckersAgree, OnTheAnswersOfTheFuzzCorpus) {
  const fs::path corpus = fs::path(RUV_SOURCE_DIR) / "fuzz" / "corpus";
  std::vector<std::string> texts;
  for (const auto& entry : fs::directory_iterator(corpus / "number_reader")) {
    const std::string input = ReadBytes(entry.path());
    const size_t cuts = input.empty() ? 0 : static_cast<uint8_t>(input[0]) % 9;
    if (input.size() > cuts) texts.push_back(input.substr(1 + cuts));
  }
  for (const auto& entry : fs::directory_iterator(corpus / "whole_program")) {
    // Fields split by byte 255: control bytes, command tail, the reference,
    // ruv.out, ...
    std::vector<std::string> fields(1);
    for (char c : ReadBytes(entry.path())) {
      if (static_cast<unsigned char>(c) == 255) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    for (size_t i = 2; i < fields.size() && i < 4; ++i) texts.push_back(fields[i]);
  }
  ASSERT_GE(texts.size(), 20u);
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  std::vector<GraderVerdict> verdicts;
  for (const std::string& text : texts) {
    for (const char* other : {"0\r\n", "42\r\n"}) {
      verdicts.push_back(ExpectAgreement({"corpus output", other, text}));
      verdicts.push_back(ExpectAgreement({"corpus answer", text, other}));
    }
    verdicts.push_back(ExpectAgreement({"corpus text against itself", text, text}));
  }
  EXPECT_GE(KindsOf(verdicts).size(), 4u);
}

// Random answers: a number in one of the forms the grader reads, among
// blanks, line ends, marks and text, or a token that is no number; the
// judge's answer is often the same number in another form.
class RandomAnswers {
 public:
  explicit RandomAnswers(uint32_t seed) : random_(seed) {}

  Pair Next() {
    const int64_t value = Pick(4) == 0 ? Between(-70000, 70000) : Between(INT32_MIN, INT32_MAX);
    std::string output = Dress(Form(value));
    std::string answer;
    switch (Pick(4)) {
      case 0: answer = Dress(Form(value + 65536 * Between(-2, 2))); break;
      case 1: answer = Dress(Form(value + Between(-2, 2))); break;
      default: answer = Dress(Form(value)); break;
    }
    return {"random pair", answer, output};
  }

 private:
  int64_t Between(int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(random_);
  }
  size_t Pick(size_t count) { return static_cast<size_t>(Between(0, count - 1)); }

  // The value as a token, or now and then a token that is no number.
  std::string Form(int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    const char* sign = value < 0 ? "-" : (Pick(6) == 0 ? "+" : "");
    switch (Pick(10)) {
      case 0: {
        const auto bits = static_cast<uint32_t>(value);
        char hex[16];
        std::snprintf(hex, sizeof hex, Pick(2) == 0 ? "$%X" : "$%08x", bits);
        return hex;
      }
      case 1: return sign + std::string(Pick(35), '0') + digits;
      case 2: return sign + digits + "9999999999";
      case 3: {
        static const char Chars[] = "0123456789$+-abcxeEfF.,\x80\xff";
        std::string token;
        for (size_t n = 1 + Pick(40); n > 0; --n) token += Chars[Pick(sizeof Chars - 1)];
        return token;
      }
      case 4: return "";
      default: return sign + digits;
    }
  }

  std::string Dress(const std::string& token) {
    static const std::string Before[] = {
        "", "", " ", "\t", "\r\n", "\0"s, " \r\n\r\n ", std::string(130, ' '), "\x1a"};
    static const std::string After[] = {"", "\r\n", " rest\r\n", "\x1a tail", "\r\n7\r\n", "x"};
    return Before[Pick(std::size(Before))] + token + After[Pick(std::size(After))];
  }

  std::mt19937 random_;
};

void ExpectAgreementOnRandomPairs(uint32_t seed, int count) {
  RandomAnswers answers(seed);
  std::vector<GraderVerdict> verdicts;
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE("pair " + std::to_string(i) + " of seed " + std::to_string(seed));
    verdicts.push_back(ExpectAgreement(answers.Next()));
  }
  EXPECT_EQ(KindsOf(verdicts),
            (std::vector<std::string>{"correct", "failed with 106 at 113", "failed with 106 at 139",
                                      "incorrect Tu:0 OK:0"}));
}

TEST(CheckersAgree, OnRandomPairsOfSeed1) { ExpectAgreementOnRandomPairs(1, 120); }

TEST(CheckersAgree, OnRandomPairsOfSeed2) { ExpectAgreementOnRandomPairs(2, 120); }

}  // namespace
}  // namespace ruv::testing
