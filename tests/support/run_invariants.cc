// The checks every run of the grader on the in-memory host must pass.
#include "support/run_invariants.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "grader/check_sites.h"
#include "grader/grading_run.h"
#include "process/fail_location.h"
#include "process/run_error_report.h"
#include "textio/pending_io.h"

namespace ruv::testing {
namespace {

using Op = FakePlatform::Op;
using File = FakePlatform::File;

const std::string ScoreName = "PUNCTAJ.TXT";
const std::string AbsentText = "Fisierul de iesire ruv.out  ABSENT! - 0 puncte\r\n";

std::vector<std::string> WordsOf(const std::string& commandTail) {
  const std::string tail = commandTail.substr(0, 127);
  std::vector<std::string> words;
  std::string word;
  for (char c : tail) {
    if (static_cast<unsigned char>(c) <= ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

struct Arguments {
  int test = 0;
  std::string name;
};

Arguments ArgumentsOf(const std::string& commandTail) {
  const std::vector<std::string> words = WordsOf(commandTail);
  Arguments a;
  if (!words.empty() && words[0][0] >= '0' && words[0][0] <= '9') a.test = words[0][0] - '0';
  if (words.size() > 1) a.name = words[1];
  return a;
}

enum class Verdict { Unknown, Absent, Correct, Incorrect };

std::string CorrectText(const Arguments& a) {
  return "CONCURENT: " + a.name + "\r\nTESTUL " + std::to_string(a.test) + " CORECT - " +
         std::to_string(TestPoints[a.test]) + " puncte\r\n";
}

// Whether text is a prefix of the incorrect verdict for the test and some
// two different 16-bit answers.
bool IsIncorrectPrefix(const std::string& text, int test) {
  size_t at = 0;
  const auto literal = [&](const std::string& piece) {
    const size_t n = std::min(piece.size(), text.size() - at);
    if (text.compare(at, n, piece, 0, n) != 0) return false;
    at += n;
    return true;
  };
  std::vector<long> numbers;
  // A number, or the start of one at the end of the text.
  const auto number = [&] {
    const size_t start = at;
    if (at < text.size() && text[at] == '-') ++at;
    const size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == text.size()) return true;
    if (at == digits || at - digits > 5) return false;
    if (text[digits] == '0' && at - digits > 1) return false;
    const long value = std::stol(text.substr(start, at - start));
    if (value < -32768 || value > 32767 || (value == 0 && text[start] == '-')) return false;
    numbers.push_back(value);
    return true;
  };
  const std::string parts[] = {
      "Test " + std::to_string(test) + " INCORECT 0 puncte\r\nNr obtinut    Tu:",
      "\r\n              OK:", "\r\n"};
  for (int i = 0; i < 3; ++i) {
    if (!literal(parts[i])) return false;
    if (at == text.size()) break;
    if (i < 2 && !number()) return false;
    if (at == text.size()) break;
  }
  if (at != text.size()) return false;
  return numbers.size() < 2 || numbers[0] != numbers[1];
}

bool IsPrefix(const std::string& text, const std::string& of) {
  return text.size() <= of.size() && of.compare(0, text.size(), text) == 0;
}

// The verdict a printed text belongs to, when it is a prefix of one.
std::optional<Verdict> VerdictOf(const std::string& body, const Arguments& a) {
  if (body.empty()) return Verdict::Unknown;
  if (IsPrefix(body, AbsentText)) return Verdict::Absent;
  if (IsPrefix(body, CorrectText(a))) return Verdict::Correct;
  if (IsIncorrectPrefix(body, a.test)) return Verdict::Incorrect;
  return std::nullopt;
}

bool IsComplete(const std::string& body, Verdict v, const Arguments& a) {
  switch (v) {
    case Verdict::Absent: return body == AbsentText;
    case Verdict::Correct: return body == CorrectText(a);
    case Verdict::Incorrect: return std::count(body.begin(), body.end(), '\n') == 3;
    case Verdict::Unknown: return false;
  }
  return false;
}

std::string PointsLine(Verdict v, const Arguments& a) {
  return std::to_string(v == Verdict::Correct ? TestPoints[a.test] : 0) + "\r\n";
}

std::string ReportOf(int code, FailLocation where) {
  char line[RunErrorReportLength];
  FormatRunErrorReport(static_cast<uint16_t>(code), where, line);
  return std::string(line, sizeof line);
}

// Standard output split into the verdict text and the report after it.
struct Printed {
  std::string body;
  bool reported = false;
  std::string problem;
};

Printed SplitOutput(const FakePlatform& run) {
  Printed p;
  std::vector<size_t> reports;
  for (size_t i = 0; i < run.calls.size(); ++i) {
    if (run.calls[i].op == Op::StandardText) reports.push_back(i);
  }
  const int status = run.exitStatus;
  p.body = run.standardOutput;
  if (status == 0 || status == 255) {
    if (!reports.empty()) p.problem = "a report after an end with no report";
    return p;
  }
  if (reports.size() != 1 || reports.front() + 1 != run.calls.size() ||
      run.calls.back().amount != RunErrorReportLength) {
    p.problem = "the report is not the last thing written, in one write";
    return p;
  }
  // A report whose write failed shows nothing of itself.
  if (run.calls.back().result != 0) {
    p.reported = true;
    return p;
  }
  std::vector<FailLocation> places(std::begin(CheckSiteLocations), std::end(CheckSiteLocations));
  places.push_back(StackCheckLocation);
  for (const FailLocation& where : places) {
    const std::string full = ReportOf(status, where);
    if (run.standardOutput.size() >= full.size() &&
        run.standardOutput.compare(run.standardOutput.size() - full.size(), full.size(), full) ==
            0) {
      p.reported = true;
      p.body = run.standardOutput.substr(0, run.standardOutput.size() - full.size());
      return p;
    }
  }
  p.problem = "the last line is no report of code " + std::to_string(status);
  return p;
}

const File* Find(const FakePlatform& world, const std::string& name) {
  auto found = world.files.find(name);
  return found == world.files.end() ? nullptr : &found->second;
}

bool SameFile(const File& a, const File& b) {
  return a.bytes == b.bytes && a.readOnly == b.readOnly && a.directory == b.directory &&
         a.device == b.device;
}

// Whether a short write of the score line was followed by a failed attempt
// to take back what fitted: only then may a part of the line stay.
bool TakeBackFailed(const FakePlatform& run) {
  const size_t at = run.shortWriteAt;
  if (at == 0 || at + 1 > run.calls.size()) return false;
  const FakePlatform::Call& write = run.calls[at - 1];
  if (write.op != Op::Write || write.name != ScoreName) return false;
  const FakePlatform::Call& seek = run.calls[at];
  if (seek.op == Op::Seek && seek.result != 0) return true;
  return at + 1 < run.calls.size() && run.calls[at + 1].op == Op::Truncate &&
         run.calls[at + 1].result != 0;
}

// Whether the cut of the score file at its mark failed in the run.
bool CutFailed(const FakePlatform& run) {
  for (const FakePlatform::Call& c : run.calls) {
    if (c.op == Op::Truncate && c.name == ScoreName && c.result != 0) return true;
  }
  return false;
}

// The score file when its cut at the mark failed and the line went on the
// mark all the same, over the bytes the cut would have dropped; empty when
// the file has no mark in its last 128 bytes.
std::string WrittenOverMark(const std::string& before, const std::string& line) {
  const size_t start = before.size() > 128 ? before.size() - 128 : 0;
  const size_t mark = before.find('\x1a', start);
  if (mark == std::string::npos) return "";
  const std::string tail = before.substr(mark);
  return before.substr(0, mark) + line +
         (tail.size() > line.size() ? tail.substr(line.size()) : "");
}

// The score file after the run: the one before, perhaps cut at its first
// mark in the last 128 bytes, then nothing or one of the allowed lines.
// Sets gained when a line was added.
std::string CheckScoreFile(const FakePlatform& before, const FakePlatform& after,
                           const std::set<std::string>& lines, bool& gained) {
  gained = false;
  const File* b = Find(before, ScoreName);
  const File* a = Find(after, ScoreName);
  if (a == nullptr) return b == nullptr ? "" : "the score file is gone";
  if (b != nullptr && (a->directory != b->directory || a->readOnly != b->readOnly)) {
    return "the score file changed its kind";
  }
  std::vector<std::string> bases;
  if (b == nullptr) {
    bases.push_back("");
  } else {
    bases.push_back(b->bytes);
    const size_t start = b->bytes.size() > 128 ? b->bytes.size() - 128 : 0;
    const size_t mark = b->bytes.find('\x1a', start);
    if (mark != std::string::npos) bases.push_back(b->bytes.substr(0, mark));
  }
  const bool partAllowed = TakeBackFailed(after);
  if (b != nullptr && CutFailed(after)) {
    for (const std::string& line : lines) {
      if (a->bytes == WrittenOverMark(b->bytes, line)) {
        gained = true;
        return "";
      }
    }
  }
  for (const std::string& base : bases) {
    if (a->bytes == base) return "";
    if (a->bytes.compare(0, base.size(), base) != 0) continue;
    const std::string added = a->bytes.substr(base.size());
    if (lines.count(added) != 0) {
      gained = true;
      return "";
    }
    for (const std::string& line : lines) {
      if (partAllowed && added.size() < line.size() && line.compare(0, added.size(), added) == 0) {
        return "";
      }
    }
  }
  return "the score file holds \"" + a->bytes + "\"";
}

std::string CheckOtherFiles(const FakePlatform& before, const FakePlatform& after) {
  for (const auto& [name, file] : after.files) {
    if (name == ScoreName) continue;
    const File* b = Find(before, name);
    if (b == nullptr) return "a new file " + name;
    if (!SameFile(file, *b)) return "the file " + name + " changed";
  }
  for (const auto& [name, file] : before.files) {
    if (Find(after, name) == nullptr) return "the file " + name + " is gone";
  }
  return "";
}

// The score file is created only after the host said it does not exist.
std::string CheckCreation(const FakePlatform& before, const FakePlatform& after) {
  bool saidMissing = false;
  for (const FakePlatform::Call& c : after.calls) {
    if (c.name != ScoreName) continue;
    if (c.op == Op::Exists) saidMissing = c.result == 0 && Find(before, ScoreName) == nullptr;
    if (c.op == Op::CreateNew && c.result == 0 && !saidMissing)
      return "the score file was created over";
  }
  return "";
}

bool FaultsPlanned(const FakePlatform& run) {
  return run.fault.at != 0 || run.shortWriteAt != 0 || !run.readFailName.empty();
}

std::set<int> InjectedCodes(const FakePlatform& run) {
  std::set<int> codes;
  if (run.fault.at != 0) {
    codes.insert(run.fault.code);
  }
  if (run.shortWriteAt != 0) codes.insert(IoShortWrite);
  if (!run.readFailName.empty()) codes.insert(run.readFailCode);
  return codes;
}

// Whether the contestant's open failed in the run, which makes the answer
// absent whatever the clean run found: the open itself, or the look at
// which file it is (only that open asks).
bool ContestantOpenFailed(const FakePlatform& run) {
  for (const FakePlatform::Call& c : run.calls) {
    if (c.op == Op::Open && c.name == "ruv.out" && c.result != 0) return true;
    if (c.op == Op::Identify && c.result != 0) return true;
  }
  return false;
}

std::string ScoreBytes(const FakePlatform& world) {
  const File* f = Find(world, ScoreName);
  return f == nullptr ? "<none>" : f->bytes;
}

// Whether the short write planned fell on standard output.
bool ShortOnOutput(const FakePlatform& run) {
  if (run.shortWriteAt == 0 || run.shortWriteAt > run.CallCount()) return false;
  const FakePlatform::Call& c = run.calls[run.shortWriteAt - 1];
  return c.op == Op::Write && c.handle == 1;
}

// Whether a write of standard output's text failed or was cut short.
bool OutputWriteFailed(const FakePlatform& run) {
  for (const FakePlatform::Call& c : run.calls) {
    if (c.op == Op::Write && c.handle == 1 && c.result != 0) return true;
  }
  return ShortOnOutput(run);
}

// A single failure where the program reports none: nothing else changes.
std::string CheckUnreported(const FakePlatform& before, const FakePlatform& after,
                            const FakePlatform& clean, const std::string& cleanLine) {
  const FakePlatform::Fault& fault = after.fault;
  if (fault.at == 0 || fault.fromThenOn || fault.at > clean.CallCount()) return "";
  if (after.shortWriteAt != 0 || !after.readFailName.empty()) return "";
  const FakePlatform::Call& c = clean.calls[fault.at - 1];
  const bool same = after.exitStatus == clean.exitStatus &&
                    after.standardOutput == clean.standardOutput &&
                    ScoreBytes(after) == ScoreBytes(clean);
  if (c.op == Op::DeviceQuery) return same ? "" : "a failed device query changed the run";

  if (c.name == ScoreName && (c.op == Op::Seek || c.op == Op::Read || c.op == Op::Truncate)) {
    const File* b = Find(before, ScoreName);
    const bool uncut = b != nullptr && after.exitStatus == clean.exitStatus &&
                       after.standardOutput == clean.standardOutput &&
                       ScoreBytes(after) == b->bytes + cleanLine;
    // When no step can put the position at the mark or at the end, the
    // open fails rather than overwrite a byte.
    const int code = *InjectedCodes(after).begin();  // the one fault planned
    const bool refused = after.exitStatus == code && b != nullptr &&
                         after.standardOutput == ReportOf(code, LocationOf(CheckSite::ScoreOpen)) &&
                         ScoreBytes(after) == b->bytes;
    // The end of a file just created cannot be found: the create fails.
    const bool notCreated =
        after.exitStatus == code && b == nullptr &&
        after.standardOutput == ReportOf(code, LocationOf(CheckSite::ScoreCreate)) &&
        ScoreBytes(after).empty();
    // A failed cut still puts the line on the mark.
    const bool overMark = b != nullptr && c.op == Op::Truncate &&
                          after.exitStatus == clean.exitStatus &&
                          after.standardOutput == clean.standardOutput &&
                          ScoreBytes(after) == WrittenOverMark(b->bytes, cleanLine);
    return same || uncut || refused || notCreated || overMark
               ? ""
               : "a failure inside the append-point search showed";
  }

  uint32_t lastOutputWrite = 0;
  for (uint32_t i = 0; i < clean.CallCount(); ++i) {
    if (clean.calls[i].op == Op::Write && clean.calls[i].handle == 1) lastOutputWrite = i + 1;
  }
  if (fault.at == lastOutputWrite) {
    // The end sequence's close of standard output: its text is lost, and
    // nothing else changes.
    const size_t report = clean.CountOf(Op::StandardText) != 0 ? RunErrorReportLength : 0;
    const size_t amount = static_cast<size_t>(c.amount);
    const size_t start = clean.standardOutput.size() - report - amount;
    const std::string expected =
        clean.standardOutput.substr(0, start) + clean.standardOutput.substr(start + amount);
    const bool kept = after.exitStatus == clean.exitStatus && after.standardOutput == expected &&
                      ScoreBytes(after) == ScoreBytes(clean);
    return kept ? "" : "a failed close of standard output changed the run";
  }
  return "";
}

}  // namespace

std::string ReferenceNameOf(const std::string& commandTail) {
  const std::vector<std::string> words = WordsOf(commandTail);
  // With no words the name is empty: the reference comes from standard input.
  return words.empty() ? std::string() : words[0].substr(0, 1) + ".OUT";
}

std::string CheckRun(const FakePlatform& before, const FakePlatform& after,
                     const FakePlatform* clean) {
  if (after.exitStatus < 0) return "the program did not end";
  const Arguments args = ArgumentsOf(before.commandTail);
  const int status = after.exitStatus;

  const Printed printed = SplitOutput(after);
  if (!printed.problem.empty()) return printed.problem;
  // Standard output that fails to take a piece of its text loses it: the
  // rest of the item goes on into the emptied buffer, so what it shows has a
  // gap. Only its own text suffers.
  const bool outputCut = clean != nullptr && OutputWriteFailed(after);
  if (ShortOnOutput(after) && after.standardOutputIsDevice && after.fault.at == 0 &&
      after.readFailName.empty()) {
    // A console's count is not even looked at: nothing else changes.
    const FakePlatform::Call& c = after.calls[after.shortWriteAt - 1];
    const size_t asked = static_cast<size_t>(c.amount);
    const size_t lost = asked > after.shortWriteBytes ? asked - after.shortWriteBytes : 0;
    const bool kept = status == clean->exitStatus && ScoreBytes(after) == ScoreBytes(*clean) &&
                      after.standardOutput.size() + lost == clean->standardOutput.size();
    return kept ? "" : "a short write on the console changed the run";
  }
  if (status != 0 && status != 255 && !printed.reported) return "a failure with no report";

  // The verdicts the text may belong to, and the score lines that go with
  // them.
  std::set<std::string> lines;
  const std::optional<Verdict> verdict = VerdictOf(printed.body, args);
  std::string cleanLine;
  if (clean == nullptr) {
    if (!verdict) return "standard output is no verdict";
    if (*verdict == Verdict::Unknown) {
      lines = {PointsLine(Verdict::Absent, args), PointsLine(Verdict::Correct, args)};
    } else {
      lines = {PointsLine(*verdict, args)};
    }
  } else {
    const Printed cleanPrinted = SplitOutput(*clean);
    const std::optional<Verdict> cleanVerdict = VerdictOf(cleanPrinted.body, args);
    if (!cleanVerdict) return "the clean run printed no verdict";
    const bool absentToo = ContestantOpenFailed(after);
    bool matched = false;
    if (outputCut || IsPrefix(printed.body, cleanPrinted.body)) {
      matched = true;
      if (*cleanVerdict != Verdict::Unknown) {
        cleanLine = PointsLine(*cleanVerdict, args);
        lines.insert(cleanLine);
      }
    }
    if (absentToo && (outputCut || IsPrefix(printed.body, AbsentText))) {
      matched = true;
      lines.insert(PointsLine(Verdict::Absent, args));
    }
    if (!matched) return "standard output is not the clean run's verdict";
  }

  bool gained = false;
  if (std::string problem = CheckScoreFile(before, after, lines, gained); !problem.empty()) {
    return problem;
  }
  if (status == 0 && !gained) return "a graded run added no score line";
  if (std::string problem = CheckOtherFiles(before, after); !problem.empty()) return problem;
  if (std::string problem = CheckCreation(before, after); !problem.empty()) return problem;

  if (status != 0) {
    // A code planned, one the host gave back (a failed query can leave an
    // earlier code in force), or the code of a token left partly read.
    std::set<int> allowed = InjectedCodes(after);
    allowed.insert(IoBadNumber);
    for (const FakePlatform::Call& c : after.calls) {
      if (c.op != Op::StandardText) allowed.insert(c.result);
    }
    if (clean != nullptr) {
      allowed.insert(clean->exitStatus);
    } else {
      allowed.insert({DosFileNotFound, DosAccessDenied});
    }
    if (allowed.count(status) == 0) return "the exit status " + std::to_string(status);
  }
  if (!FaultsPlanned(after) && status == 0 &&
      (!verdict || !IsComplete(printed.body, *verdict, args))) {
    return "a graded run printed no whole verdict";
  }
  if (clean != nullptr) return CheckUnreported(before, after, *clean, cleanLine);
  return "";
}

}  // namespace ruv::testing
