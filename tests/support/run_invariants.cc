// The checks of every run of the grader on the in-memory host: what holds
// for every run, and the one outcome each documented decision gives a run
// with one planned failure.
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
#include "textio/text_read.h"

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

// ---------------------------------------------------------------------------
// The score file

// The first end-of-file mark in the last 128 bytes, where the open cuts.
std::optional<size_t> MarkOf(const std::string& bytes) {
  const size_t start = bytes.size() > 128 ? bytes.size() - 128 : 0;
  const size_t mark = bytes.find('\x1a', start);
  if (mark == std::string::npos) return std::nullopt;
  return mark;
}

// The score file cut at its mark, as a line written there leaves it: a new
// one is empty.
std::optional<std::string> Opened(const FakePlatform& before) {
  const File* b = Find(before, ScoreName);
  if (b == nullptr) return std::string();
  const std::optional<size_t> mark = MarkOf(b->bytes);
  return mark ? b->bytes.substr(0, *mark) : b->bytes;
}

std::optional<std::string> ScoreOf(const FakePlatform& world) {
  const File* f = Find(world, ScoreName);
  if (f == nullptr) return std::nullopt;
  return f->bytes;
}

// The score file with text written where the line goes, and not cut: on
// the mark, over the bytes the cut would have drop, or at the end.
std::string WrittenOverMark(const std::string& before, const std::string& line) {
  const std::optional<size_t> mark = MarkOf(before);
  if (!mark) return before + line;
  const std::string tail = before.substr(*mark);
  return before.substr(0, *mark) + line +
         (tail.size() > line.size() ? tail.substr(line.size()) : "");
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

// Whether taking the score line back failed in the run: a seek, a write or
// a cut of the score file failing (or a write cut short) after its first
// write, which is the line's.
bool PutBackFailed(const FakePlatform& run) {
  bool written = false;
  for (size_t i = 0; i < run.calls.size(); ++i) {
    const FakePlatform::Call& c = run.calls[i];
    if (c.name != ScoreName) continue;
    const bool failed = c.result != 0 || (c.op == Op::Write && i + 1 == run.shortWriteAt);
    if (written && failed && (c.op == Op::Seek || c.op == Op::Write || c.op == Op::Truncate)) {
      return true;
    }
    written = written || c.op == Op::Write;
  }
  return false;
}

// The score file after the run: as it was, byte for byte, or cut at its
// mark with one of the allowed lines after it. A line taken back leaves it
// as it was, the bytes the line overwrote put back. Only a failed take-back
// may leave something else, and never a change before the mark: the line,
// or a part of it, on the mark, or the file cut there, or what a part of a
// line left after the tail put back. Sets gained when a line was added.
std::string CheckScoreFile(const FakePlatform& before, const FakePlatform& after,
                           const std::set<std::string>& lines, bool& gained) {
  gained = false;
  const File* b = Find(before, ScoreName);
  const File* a = Find(after, ScoreName);
  if (a == nullptr) return b == nullptr ? "" : "the score file is gone";
  if (b != nullptr && (a->directory != b->directory || a->readOnly != b->readOnly)) {
    return "the score file changed its kind";
  }
  const std::string old = b != nullptr ? b->bytes : std::string();
  if (a->bytes == old) return "";
  const std::string opened = *Opened(before);
  if (PutBackFailed(after)) {
    for (const std::string& line : lines) {
      if (a->bytes == WrittenOverMark(old, line) || a->bytes == opened + line) {
        gained = true;
        return "";
      }
    }
    size_t longest = old.size();
    for (const std::string& line : lines) longest = std::max(longest, opened.size() + line.size());
    if (a->bytes.compare(0, opened.size(), opened) == 0 && a->bytes.size() <= longest) return "";
  }
  for (const std::string& line : lines) {
    if (a->bytes == opened + line) {
      gained = true;
      return "";
    }
    for (size_t n = 1; TakeBackFailed(after) && n < line.size(); ++n) {
      if (a->bytes == WrittenOverMark(old, line.substr(0, n))) return "";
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
  // A signal too: one that comes while the verdict is written out ends the
  // run with 0 without the rest of it.
  return run.fault.at != 0 || run.shortWriteAt != 0 || !run.readFailName.empty() ||
         run.breakAt != 0 || run.endSignalAt != 0;
}

std::set<int> InjectedCodes(const FakePlatform& run) {
  std::set<int> codes;
  if (run.fault.at != 0) codes.insert(run.fault.code);
  if (run.shortWriteAt != 0) codes.insert(IoShortWrite);
  if (!run.readFailName.empty()) codes.insert(run.readFailCode);
  return codes;
}

// Whether standard output failed to take a write or took less of it.
bool OutputWriteFailed(const FakePlatform& run) {
  for (size_t i = 0; i < run.calls.size(); ++i) {
    const FakePlatform::Call& c = run.calls[i];
    if (c.op != Op::Write || c.handle != 1) continue;
    if (c.result != 0 || i + 1 == run.shortWriteAt) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The answers

// How the reader meets an answer: it skips characters up to 32 and stops
// at an end-of-file mark, gathers a token of up to 32 characters (a full
// one ends there; a shorter one needs the character after it), then, when
// the token is a number, seeks the CR and looks at the character after it
// for an LF. Looking at the end of the file takes a read too, which counts
// as one byte more.
struct AnswerReading {
  size_t tokenStart = 0;
  size_t tokenEnd = 0;  // past the token and what ends it
  size_t needed = 0;    // the bytes the reader must see, at the most
};

AnswerReading ReadingOf(const std::string& bytes) {
  const size_t size = bytes.size();
  const auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  AnswerReading r;
  size_t i = 0;
  for (; i < size && at(i) <= ' '; ++i) {
    if (at(i) == 26) break;
  }
  r.tokenStart = r.tokenEnd = i;
  if (i == size || at(i) == 26) {
    r.needed = i == size ? size + 1 : i + 1;
    return r;
  }
  while (i < size && i - r.tokenStart < 32 && at(i) > ' ') ++i;
  const bool full = i - r.tokenStart == 32;
  r.tokenEnd = full ? i : i + 1;
  const std::string token = bytes.substr(r.tokenStart, i - r.tokenStart);
  if (!ConvertWholeNumber(token.data(), static_cast<uint16_t>(token.size())).ok) {
    r.needed = full ? i : std::min(i + 1, size + 1);
    return r;
  }
  for (; i < size && at(i) != '\r'; ++i) {
    if (at(i) == 26) break;
  }
  r.needed = i == size ? size + 1 : at(i) == 26 ? i + 1 : std::min(i + 2, size + 1);
  return r;
}

// The code a read of the answer failing at position with code leaves: a
// token it cuts is converted as far as it came, and one that is no number
// then leaves 106 in place of the read's code.
int CodeOfFailedRead(const std::string& bytes, size_t position, int code) {
  const AnswerReading r = ReadingOf(bytes);
  if (position <= r.tokenStart || position >= r.tokenEnd) return code;
  const std::string part = bytes.substr(r.tokenStart, position - r.tokenStart);
  return ConvertWholeNumber(part.data(), static_cast<uint16_t>(part.size())).ok ? code
                                                                                : IoBadNumber;
}

// ---------------------------------------------------------------------------
// The one outcome a run with one planned failure must have

struct Expected {
  const char* row;  // the documented decision that sets it
  int status;
  std::string out;
  std::optional<std::string> score;
};

// What the clean run printed and wrote, and the verdict's items.
struct CleanRun {
  const FakePlatform& run;
  const FakePlatform& before;
  Arguments args;
  std::string referenceName;
  Verdict verdict = Verdict::Unknown;
  std::string body = {};  // standard output less the report
  std::string line = {};  // the score line it added, "" for none
  // The score file as the open left it, before a line: as it was, or
  // empty when the run made it.
  std::optional<std::string> opened = {};
  // The score file cut at its mark: what a line written and taken back
  // leaves.
  std::optional<std::string> cut = {};
  bool graded = false;
  CheckSite closeSite = CheckSite::CorrectScoreClose;
  // The verdict's text as the grader writes it, item by item, each with
  // the check of its line.
  std::vector<std::pair<std::string, CheckSite>> items = {};
};

void AddLine(CleanRun& c, std::vector<std::string> pieces, CheckSite site) {
  pieces.push_back("\r\n");
  for (const std::string& piece : pieces) c.items.emplace_back(piece, site);
}

// The two numbers of a whole incorrect verdict.
void IncorrectNumbers(const std::string& body, std::string& got, std::string& ok) {
  const size_t tu = body.find("Tu:") + 3;
  got = body.substr(tu, body.find('\r', tu) - tu);
  const size_t has = body.find("OK:") + 3;
  ok = body.substr(has, body.find('\r', has) - has);
}

CleanRun Describe(const FakePlatform& before, const FakePlatform& clean) {
  CleanRun c{clean, before, ArgumentsOf(before.commandTail), ReferenceNameOf(before.commandTail)};
  const Printed printed = SplitOutput(clean);
  c.body = printed.body;
  c.verdict = VerdictOf(c.body, c.args).value_or(Verdict::Unknown);
  c.graded = clean.exitStatus == 0;
  if (c.graded) c.line = PointsLine(c.verdict, c.args);
  if (ScoreOf(clean)) {
    c.cut = Opened(before);
    c.opened = ScoreOf(before).value_or(std::string());
  }
  const std::string test = std::to_string(c.args.test);
  switch (c.verdict) {
    case Verdict::Absent:
      c.closeSite = CheckSite::AbsentScoreClose;
      AddLine(c, {"Fisierul de iesire ", "ruv.out", "  ABSENT! - 0 puncte"}, CheckSite::AbsentLine);
      break;
    case Verdict::Correct:
      c.closeSite = CheckSite::CorrectScoreClose;
      AddLine(c, {"CONCURENT: ", c.args.name}, CheckSite::CorrectNameLine);
      AddLine(c,
              {"TESTUL ", test, " CORECT - ", std::to_string(TestPoints[c.args.test]), " puncte"},
              CheckSite::CorrectTestLine);
      break;
    case Verdict::Incorrect: {
      c.closeSite = CheckSite::IncorrectScoreClose;
      std::string got, ok;
      IncorrectNumbers(c.body, got, ok);
      AddLine(c, {"Test ", test, " INCORECT 0 puncte"}, CheckSite::IncorrectTestLine);
      AddLine(c, {"Nr obtinut    Tu:", got}, CheckSite::IncorrectContestantLine);
      AddLine(c, {"              OK:", ok}, CheckSite::IncorrectReferenceLine);
      break;
    }
    case Verdict::Unknown: break;
  }
  return c;
}

Expected Clean(const char* row, const CleanRun& c) {
  return {row, c.run.exitStatus, c.run.standardOutput, ScoreOf(c.run)};
}

// The run ends at a check before any verdict text, with the score file as
// it stands then.
Expected FailsAt(const char* row, int code, FailLocation where, std::optional<std::string> score) {
  return {row, code, ReportOf(code, where), std::move(score)};
}

// Standard output failing to take the write of clean call k, which writes
// bytes [start, start + amount) of the text, `kept` of them all the same:
// a write in the end sequence loses them and changes nothing else; a write
// while the verdict is written loses them, the rest of its item still goes
// into the emptied buffer, and the check of that line ends the run.
Expected OutputLoses(const CleanRun& c, uint32_t k, int code, size_t kept) {
  size_t start = 0;
  for (uint32_t i = 0; i + 1 < k; ++i) {
    const FakePlatform::Call& w = c.run.calls[i];
    if (w.op == Op::Write && w.handle == 1) start += static_cast<size_t>(w.amount);
  }
  const size_t amount = static_cast<size_t>(c.run.calls[k - 1].amount);
  bool inEnd = true;
  for (uint32_t i = k; i < c.run.CallCount(); ++i) {
    inEnd = inEnd && !(c.run.calls[i].op == Op::Write && c.run.calls[i].handle == 1);
  }
  const std::string& out = c.run.standardOutput;
  if (inEnd && (c.graded || c.run.exitStatus != 0) &&
      (c.body.size() == start + amount || !c.graded)) {
    // The close of standard output in the end sequence: nothing reads its
    // code.
    return {"a failed write of standard output's last text loses it", c.run.exitStatus,
            out.substr(0, start + kept) + out.substr(start + amount), ScoreOf(c.run)};
  }
  const size_t last = start + amount - 1;
  size_t offset = 0;
  for (const auto& [text, site] : c.items) {
    if (last < offset + text.size()) {
      return {"a failed write of standard output ends the run at its line's check", code,
              c.body.substr(0, start + kept) +
                  c.body.substr(last + 1, offset + text.size() - last - 1) +
                  ReportOf(code, LocationOf(site)),
              c.opened};
    }
    offset += text.size();
  }
  return {"no row: a write of standard output past the verdict", -1, "", std::nullopt};
}

// Whether a code at the answer's open is the absent verdict: every code but
// the grader's own failures (no handle, a lost handle, no memory, a failing
// device).
bool AbsentAtTheAnswersOpen(int code) {
  return code != DosTooManyOpenFiles && code != DosInvalidHandle && code != DosNotEnoughMemory &&
         (code < 19 || code > 31) && code < DosCriticalErrorBase;
}

// Whether call k asks which file a handle is on for the score file's open
// (right after it, before its lock), rather than for the answer's.
bool AsksAtTheScoreOpen(const FakePlatform& run, uint32_t k) {
  uint32_t i = k - 1;
  while (i > 0 && run.calls[i - 1].op == Op::Identify) --i;
  return i > 0 && run.calls[i - 1].op == Op::Open && run.calls[i - 1].name == ScoreName;
}

// The one outcome of the clean run's call k failing once with code.
Expected OnceFailing(const CleanRun& c, uint32_t k, int code) {
  const FakePlatform::Call& call = c.run.calls[k - 1];
  const FakePlatform& before = c.before;
  const bool existed = Find(before, ScoreName) != nullptr;
  const std::optional<std::string>& opened = c.opened;
  const std::optional<std::string> untouched = ScoreOf(before);
  const FailLocation scoreOpen = LocationOf(CheckSite::ScoreOpen);
  const FailLocation scoreCreate = LocationOf(CheckSite::ScoreCreate);
  const bool absentCode = AbsentAtTheAnswersOpen(code);

  if (call.op == Op::DeviceQuery) return Clean("a failed device query is no device", c);
  if (call.op == Op::PassHole) return Clean("a hole that cannot be passed over is read", c);
  if (call.op == Op::StandardText) {
    return {"a failed report goes unnoticed", c.run.exitStatus,
            c.run.standardOutput.substr(0, c.run.standardOutput.size() - RunErrorReportLength),
            ScoreOf(c.run)};
  }
  if (call.op == Op::Open && call.name == c.referenceName && !c.referenceName.empty()) {
    return FailsAt("a failed open of the reference ends the run", code,
                   LocationOf(CheckSite::ReferenceOpen), untouched);
  }
  if (call.op == Op::Identify && AsksAtTheScoreOpen(c.run, k)) {
    if (code == DosFileNotFound)
      return Clean("an existing score file not found is opened again", c);
    return FailsAt("a score file that cannot be told from the reference is not written", code,
                   scoreOpen, untouched);
  }
  if (call.name == ScoreName) {
    // The open, the lock, the check of the name and the search for the
    // append point (the seeks and the read of the last block): what ends
    // the open of an existing file, which is opened once more only when
    // the host said it was not found, and what ends the create of a new
    // one. A search that cannot finish leaves no safe place for the line.
    const bool opening = call.op == Op::Open || call.op == Op::Lock || call.op == Op::StillNamed ||
                         call.op == Op::Seek || call.op == Op::Read || call.op == Op::AppendAtEnd;
    if (opening && existed) {
      if (code == DosFileNotFound)
        return Clean("an existing score file not found is opened again", c);
      return FailsAt("a failed open of an existing score file ends the run", code, scoreOpen,
                     untouched);
    }
    if (call.op == Op::Open) return Clean("a missing score file whose open fails is created", c);
    if (opening) {
      return FailsAt("a new score file whose end cannot be found fails the create", code,
                     scoreCreate, std::string());
    }
    if (call.op == Op::Exists) {
      // It counts as existing: opened once more when the open said it was
      // not found, and looked for again when that open finds nothing,
      // else the open's code ends the run.
      int openCode = DosFileNotFound;
      for (uint32_t i = 0; i + 1 < k; ++i) {
        if (c.run.calls[i].name == ScoreName && c.run.calls[i].op == Op::Open) {
          openCode = c.run.calls[i].result;
        }
      }
      if (openCode == DosFileNotFound) {
        return Clean("a score file the host cannot tell about is looked for again", c);
      }
      return FailsAt("a score file the host cannot tell about is never created", openCode,
                     scoreOpen, untouched);
    }
    if (call.op == Op::CreateNew) {
      return FailsAt("a failed create of the score file ends the run", code, scoreCreate,
                     untouched);
    }
    if (call.op == Op::Truncate) {
      return {"a failed cut at the mark takes the line back and ends the run at the close", code,
              c.body + ReportOf(code, LocationOf(c.closeSite)), untouched};
    }
    if (call.op == Op::Write) {
      return {
          "a failed write of the score line writes and cuts nothing and ends the run at the "
          "close",
          code, c.body + ReportOf(code, LocationOf(c.closeSite)), opened};
    }
    if (call.op == Op::Sync) {
      return {"a failed sync takes the line back and ends the run at the close", code,
              c.body + ReportOf(code, LocationOf(c.closeSite)), opened};
    }
    if (call.op == Op::Close) {
      return {"a failed close ends the run at the close, the line synced", code,
              c.body + ReportOf(code, LocationOf(c.closeSite)), ScoreOf(c.run)};
    }
  }
  // Only the answer's open asks which file a handle is on.
  if ((call.name == "ruv.out" && call.op == Op::Open) || call.op == Op::Identify) {
    if (absentCode) {
      return {"an answer that cannot be opened for the contestant is absent", 0, AbsentText,
              *c.cut + PointsLine(Verdict::Absent, c.args)};
    }
    return FailsAt("the grader's own failure at the answer's open ends the run", code,
                   LocationOf(CheckSite::ContestantOpen), opened);
  }
  if (call.op == Op::Read && (call.name == "ruv.out" || call.name == c.referenceName)) {
    const bool answer = call.name == "ruv.out";
    const std::string& bytes =
        call.handle == 0 ? before.standardInput : Find(before, call.name)->bytes;
    return FailsAt(answer ? "a failed read of the answer ends the run"
                          : "a failed read of the reference ends the run",
                   CodeOfFailedRead(bytes, call.position, code),
                   LocationOf(answer ? CheckSite::ContestantRead : CheckSite::ReferenceRead),
                   opened);
  }
  if (call.op == Op::Write && call.handle == 1) return OutputLoses(c, k, code, 0);
  if (call.op == Op::Close) return Clean("the close of a refused answer is not looked at", c);
  return {"no row for this call", -1, "", std::nullopt};
}

// The one outcome of the clean run's write k cut short to `bytes`.
Expected CutShort(const CleanRun& c, uint32_t k, uint16_t bytes) {
  const FakePlatform::Call& call = c.run.calls[k - 1];
  const size_t amount = static_cast<size_t>(call.amount);
  if (bytes >= amount) return Clean("a write that fits is whole", c);
  if (call.name == ScoreName) {
    // What fitted is taken back, the bytes it overwrote put back.
    return {"a short write of the score line is taken back and ends the run at the close",
            IoShortWrite, c.body + ReportOf(IoShortWrite, LocationOf(c.closeSite)), c.opened};
  }
  if (call.handle == 1 && c.before.standardOutputIsDevice) {
    // A console's count is not even looked at.
    const std::string& out = c.run.standardOutput;
    size_t start = 0;
    for (uint32_t i = 0; i + 1 < k; ++i) {
      const FakePlatform::Call& w = c.run.calls[i];
      if (w.op == Op::Write && w.handle == 1) start += static_cast<size_t>(w.amount);
    }
    return {"a short write on the console changes nothing but the text", c.run.exitStatus,
            out.substr(0, start + bytes) + out.substr(start + amount), ScoreOf(c.run)};
  }
  if (call.handle == 1) return OutputLoses(c, k, IoShortWrite, bytes);
  return {"no row for this write", -1, "", std::nullopt};
}

// The one outcome of the reads of one file failing after `after` bytes.
Expected ReadsFailing(const CleanRun& c, const std::string& name, uint32_t after, int code) {
  bool read = false;
  for (const FakePlatform::Call& call : c.run.calls)
    read = read || (call.op == Op::Read && call.name == name);
  if (!read) return Clean("a file the run does not read", c);
  const std::string& bytes = Find(c.before, name)->bytes;
  if (name == ScoreName) {
    // The reads of the last block, which the search reads whole: one that
    // fails leaves the append point unknown, and fails the open.
    // The first read is made even of an empty file, at its end.
    if (after >= std::max<size_t>(bytes.size(), 1)) return Clean("the last block was read", c);
    return FailsAt("a failed read of the last block fails the score file's open", code,
                   LocationOf(CheckSite::ScoreOpen), bytes);
  }
  if (after >= ReadingOf(bytes).needed) return Clean("what the reader needs was read", c);
  const CheckSite site = name == "ruv.out" ? CheckSite::ContestantRead : CheckSite::ReferenceRead;
  return FailsAt(name == "ruv.out" ? "a failed read of the answer's line ends the run"
                                   : "a failed read of the reference's line ends the run",
                 CodeOfFailedRead(bytes, after, code), LocationOf(site), c.opened);
}

std::string Show(const std::optional<std::string>& score) {
  return score ? "\"" + *score + "\"" : "<none>";
}

std::string Compare(const Expected& e, const FakePlatform& after) {
  if (e.status < 0) return e.row;
  if (after.exitStatus == e.status && after.standardOutput == e.out && ScoreOf(after) == e.score) {
    return "";
  }
  return std::string(e.row) + ": expected status " + std::to_string(e.status) + ", output \"" +
         e.out + "\", score " + Show(e.score);
}

// Whether a read of the file failed in the run.
bool ReadFailedOn(const FakePlatform& run, const std::string& name) {
  for (const FakePlatform::Call& c : run.calls) {
    if (c.op == Op::Read && c.name == name && c.result != 0) return true;
  }
  return false;
}

}  // namespace

std::string ReferenceNameOf(const std::string& commandTail) {
  const std::vector<std::string> words = WordsOf(commandTail);
  // With no words the name is empty: the reference comes from standard input.
  return words.empty() ? std::string() : words[0].substr(0, 1) + ".OUT";
}

std::string CheckSound(const FakePlatform& before, const FakePlatform& after) {
  if (after.exitStatus < 0) return "the program did not end";
  const Arguments args = ArgumentsOf(before.commandTail);
  const int status = after.exitStatus;

  // A run that a signal ended, as the system ends a process: no line, as
  // after a failed run (the file as it was, or cut back at its mark), but
  // where the close failed once the line was on the device, which leaves
  // nothing to take it back with.
  if (status == FakePlatform::KilledStatus && after.endSignalAt != 0) {
    bool gained = false;
    const std::set<std::string> lines = {PointsLine(Verdict::Absent, args),
                                         PointsLine(Verdict::Correct, args)};
    if (std::string problem = CheckScoreFile(before, after, lines, gained); !problem.empty()) {
      return problem;
    }
    bool closeFailed = false;
    for (const FakePlatform::Call& c : after.calls) {
      closeFailed |= c.name == ScoreName && c.op == Op::Close && c.result != 0;
    }
    if (gained && !closeFailed) return "a run the signal ended kept its score line";
    if (std::string problem = CheckOtherFiles(before, after); !problem.empty()) return problem;
    return CheckCreation(before, after);
  }

  const Printed printed = SplitOutput(after);
  if (!printed.problem.empty()) return printed.problem;
  if (status != 0 && status != 255 && !printed.reported) return "a failure with no report";

  // Standard output that fails to take a piece of its text loses it, so
  // what it shows is then no verdict's text.
  const bool outputCut = OutputWriteFailed(after);
  const std::optional<Verdict> verdict = VerdictOf(printed.body, args);
  if (!verdict && !outputCut) return "standard output is no verdict";
  std::set<std::string> lines;
  if (!verdict || *verdict == Verdict::Unknown) {
    lines = {PointsLine(Verdict::Absent, args), PointsLine(Verdict::Correct, args)};
  } else {
    lines = {PointsLine(*verdict, args)};
  }

  bool gained = false;
  if (std::string problem = CheckScoreFile(before, after, lines, gained); !problem.empty()) {
    return problem;
  }
  if (status == 0 && !gained) return "a graded run added no score line";
  if (status != 0 && status != 255 && gained && !printed.body.empty() &&
      Find(after, ScoreName) != nullptr && !PutBackFailed(after)) {
    // A run that failed after its line reached the file: only the close's
    // own steps may fail then.
    bool closing = false;
    for (const FakePlatform::Call& c : after.calls) {
      closing = closing ||
                (c.name == ScoreName && (c.op == Op::Sync || c.op == Op::Close) && c.result != 0);
    }
    if (!closing && !outputCut) return "a failed run kept its score line";
  }
  if (std::string problem = CheckOtherFiles(before, after); !problem.empty()) return problem;
  if (std::string problem = CheckCreation(before, after); !problem.empty()) return problem;

  if (status != 0) {
    // A code planned, one the host gave back (a failed query can leave an
    // earlier code in force), or the code of a token that is no number.
    std::set<int> allowed = InjectedCodes(after);
    allowed.insert({IoBadNumber, 255});
    for (const FakePlatform::Call& c : after.calls) {
      if (c.op != Op::StandardText) allowed.insert(c.result);
    }
    if (allowed.count(status) == 0) return "the exit status " + std::to_string(status);
  }
  if (!FaultsPlanned(after) && status == 0 &&
      (!verdict || !IsComplete(printed.body, *verdict, args))) {
    return "a graded run printed no whole verdict";
  }
  return "";
}

std::string CheckAgainstClean(const FakePlatform& before, const FakePlatform& after,
                              const FakePlatform& clean) {
  // A signal has no one outcome to hold the run to: CheckSound holds it.
  if (after.breakAt != 0 || after.endSignalAt != 0) return "";
  const CleanRun c = Describe(before, clean);
  const FakePlatform::Fault& fault = after.fault;
  const bool faultOnly = fault.at != 0 && after.shortWriteAt == 0 && after.readFailName.empty();
  const bool shortOnly = fault.at == 0 && after.shortWriteAt != 0 && after.readFailName.empty();
  const bool readsOnly = fault.at == 0 && after.shortWriteAt == 0 && !after.readFailName.empty();

  if (faultOnly && fault.at > clean.CallCount())
    return Compare(Clean("a call never made", c), after);
  if (faultOnly && !fault.fromThenOn) return Compare(OnceFailing(c, fault.at, fault.code), after);
  if (shortOnly) {
    if (after.shortWriteAt > clean.CallCount() ||
        clean.calls[after.shortWriteAt - 1].op != Op::Write) {
      return Compare(Clean("no write cut short", c), after);
    }
    return Compare(CutShort(c, after.shortWriteAt, after.shortWriteBytes), after);
  }
  if (readsOnly) {
    const std::string& name = after.readFailName;
    const Expected e = ReadsFailing(c, name, after.readFailAfter, after.readFailCode);
    if (std::string problem = Compare(e, after); !problem.empty()) return problem;
    // A read the reader does not need is never made.
    if (name != ScoreName && Find(before, name) != nullptr &&
        after.readFailAfter >= ReadingOf(Find(before, name)->bytes).needed &&
        ReadFailedOn(after, name)) {
      return "the reader asked for more of " + after.readFailName + " than it needs";
    }
    return "";
  }

  // Failures from then on, or several at once: the verdict is the clean
  // run's, or the absent one when the answer's open failed for the
  // contestant, as far as standard output took it.
  const Printed printed = SplitOutput(after);
  if (OutputWriteFailed(after)) return "";
  bool absentToo = false;
  for (const FakePlatform::Call& call : after.calls) {
    const bool answerOpen =
        (call.name == "ruv.out" && call.op == Op::Open) || call.op == Op::Identify;
    absentToo =
        absentToo || (answerOpen && call.result != 0 && AbsentAtTheAnswersOpen(call.result));
  }
  if (IsPrefix(printed.body, c.body)) return "";
  if (absentToo && IsPrefix(printed.body, AbsentText)) return "";
  return "standard output is not the clean run's verdict";
}

std::string CheckRun(const FakePlatform& before, const FakePlatform& after,
                     const FakePlatform* clean) {
  if (std::string problem = CheckSound(before, after); !problem.empty()) return problem;
  return clean != nullptr ? CheckAgainstClean(before, after, *clean) : "";
}

}  // namespace ruv::testing
