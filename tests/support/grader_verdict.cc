// Reading the grader's verdict back from its output.
#include "support/grader_verdict.h"

#include <regex>

namespace ruv::testing {

// Recognises a grader run by matching its whole output, line ends included, against the known
// report forms, and turns the result into short text for messages. Verdicts need exit status 0,
// while a failure needs the status to equal the error number it printed.
std::ostream& operator<<(std::ostream& os, const GraderVerdict& v) {
  switch (v.kind) {
    case GraderVerdict::Kind::Correct: return os << "correct";
    case GraderVerdict::Kind::Incorrect:
      return os << "incorrect Tu:" << v.contestant << " OK:" << v.reference;
    case GraderVerdict::Kind::Absent: return os << "absent";
    case GraderVerdict::Kind::Failed:
      // std::hex sticks to the stream, so std::dec follows to keep later numbers decimal.
      return os << "failed with " << v.code << " at " << std::hex << v.place << std::dec;
  }
  return os;
}

std::optional<GraderVerdict> ParseGraderRun(int status, const std::string& out) {
  static const std::regex correct("CONCURENT: [^\r\n]*\r\nTESTUL [0-9] CORECT - [0-9]+ puncte\r\n");
  static const std::regex incorrect(
      "Test [0-9] INCORECT 0 puncte\r\nNr obtinut    Tu:(-?[0-9]+)\r\n"
      " {14}OK:(-?[0-9]+)\r\n");
  static const std::regex failed("Runtime error ([0-9]{3}) at 0000:([0-9A-F]{4})\\.\r\n");
  std::smatch m;
  GraderVerdict v;
  if (status == 0 && std::regex_match(out, correct)) {
    v.kind = GraderVerdict::Kind::Correct;
  } else if (status == 0 && std::regex_match(out, m, incorrect)) {
    v.kind = GraderVerdict::Kind::Incorrect;
    v.contestant = std::stoi(m[1]);
    v.reference = std::stoi(m[2]);
  } else if (status == 0 && out == "Fisierul de iesire ruv.out  ABSENT! - 0 puncte\r\n") {
    // The comparison is exact, so one extra byte of output gives no verdict.
    v.kind = GraderVerdict::Kind::Absent;
  } else if (std::regex_match(out, m, failed) && std::stoi(m[1]) == status) {
    v.code = status;
    // The place is hexadecimal: "0113" gives 0x113, which is 275.
    v.place = static_cast<unsigned>(std::stoul(m[2], nullptr, 16));
  } else {
    return std::nullopt;
  }
  return v;
}

}  // namespace ruv::testing
