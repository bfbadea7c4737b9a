// Writes and reads the log of contestants graded: tab-separated fields,
// with backslash, tab and line feed escaped.
#include "contest/steps/graded_log.h"

#include <cstdint>
#include <cstdio>

#include "contest/host/check_sum.h"
#include "contest/steps/whole_number.h"

namespace ruv::contest {
namespace {

// Turns a graded contestant into one line of text and back, and does the same for the heading that
// opens the log. Both directions share the tags and one escape scheme: Put writes a tab and an
// escaped field, and Fields undoes it, so a tab or line feed inside a value is never taken for a
// separator. The order of the fields is kept by hand on both sides, so a field added to
// GradedLogLine needs its twin at the same place in Parse, and one added to LogHeadingLine needs
// its place in HeadingField.
const char kTag[] = "contestant";
const char kContestTag[] = "contest";
const char kGraderTag[] = "grader";
const char kBeganTag[] = "began";
const char kTimeLimitTag[] = "time-limit";
const char kFromTag[] = "from";

// The fields of the heading line, in order (LogHeadingLine), each tag before
// what it names; the check sums are 16 hexadecimal digits.
enum HeadingField : size_t {
  // The values serve as field counts too: kGraderTagField is 2, the size of a heading that stops
  // after its check sum, and kTimeLimitTagField is 7, the size of one that stops after its moment.
  kContestTagField,
  kContestSumField,
  kGraderTagField,
  kGraderField,
  kGraderSumField,
  kBeganTagField,
  kBeganField,
  kTimeLimitTagField,
  kTimeLimitField,
  kHeadingFields,  // their count
};

// The tab goes in front, so the line must already hold its first field; the callers start it with
// a tag.
void Put(std::string& line, const std::string& field) {
  line += '\t';
  for (char c : field) {
    if (c == '\\') {
      line += "\\\\";
    } else if (c == '\t') {
      line += "\\t";
    } else if (c == '\n') {
      line += "\\n";
    } else {
      line += c;
    }
  }
}

// A word that no verdict has leaves verdict untouched, and makes Parse refuse the whole line.
bool VerdictOfWord(const std::string& word, Verdict* verdict) {
  for (const VerdictFacts& v : kVerdicts) {
    if (word == v.logWord) {
      *verdict = v.verdict;
      return true;
    }
  }
  return false;
}

// Whether a text is a moment as the sheets show it: "2026-06-14 09:30 UTC".
bool IsMoment(const std::string& text) {
  // Here d stands for a digit and any other character for itself; the shape is checked, not the
  // calendar.
  const std::string form = "dddd-dd-dd dd:dd UTC";
  if (text.size() != form.size()) return false;
  for (size_t i = 0; i < form.size(); ++i) {
    if (form[i] == 'd' ? text[i] < '0' || text[i] > '9' : text[i] != form[i]) return false;
  }
  return true;
}

std::vector<std::string> Fields(const std::string& line) {
  // Starting with one empty field makes n tabs give n + 1 fields, so empty fields keep their
  // places.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      const char e = line[++i];
      // Any escaped character but t and n stands for itself, which turns two backslashes back into
      // one.
      fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Takes the fields from left to right through the index i. It fills graded as it goes, so after
// false graded may be half filled and must be dropped.
bool Parse(const std::string& line, GradedContestant* graded) {
  const std::vector<std::string> f = Fields(line);
  size_t i = 0;
  auto next = [&](std::string* s) {
    if (i >= f.size()) return false;
    *s = f[i++];
    return true;
  };
  auto number = [&](int* n) {
    std::string s;
    return next(&s) && ReadWholeNumber(s, n);
  };
  std::string tag, name, from;
  int total = 0, complete = 0, tests = 0, problems = 0;
  if (!next(&tag) || tag != kTag || !next(&name) || !next(&from) || from != kFromTag ||
      !next(&graded->outputsSum) || !number(&total) || !number(&complete) ||
      !number(&graded->notGraded) || !number(&graded->deniedOutputs) || !number(&tests)) {
    return false;
  }
  graded->result.name = name;
  graded->result.total = total;
  graded->result.complete = complete != 0;
  // A count larger than the fields that follow does no harm: next fails at the first missing one
  // and ends the loop.
  for (int k = 0; k < tests; ++k) {
    TestResult t;
    std::string verdict;
    if (!number(&t.test) || !next(&verdict) || !VerdictOfWord(verdict, &t.verdict) ||
        !number(&t.points) || !next(&t.note)) {
      return false;
    }
    graded->result.tests.push_back(t);
  }
  if (!number(&problems)) return false;
  for (int k = 0; k < problems; ++k) {
    std::string p;
    if (!next(&p)) return false;
    graded->problems.push_back(p);
  }
  std::string end;
  // The end mark must be the last field. Without it, a line cut inside its last problem would
  // still have the right number of fields and pass as whole.
  return next(&end) && end == "end" && i == f.size();
}

}  // namespace

std::string GradedLogLine(const GradedContestant& graded) {
  const ContestantResult& r = graded.result;
  std::string line = kTag;
  Put(line, r.name);
  Put(line, kFromTag);
  Put(line, graded.outputsSum);
  // To be read back, each number must be 0 to 999999999, since ReadWholeNumber takes 1 to 9 digits
  // and no sign.
  Put(line, std::to_string(r.total));
  Put(line, r.complete ? "1" : "0");
  Put(line, std::to_string(graded.notGraded));
  Put(line, std::to_string(graded.deniedOutputs));
  Put(line, std::to_string(r.tests.size()));
  for (const TestResult& t : r.tests) {
    Put(line, std::to_string(t.test));
    Put(line, FactsOf(t.verdict).logWord);
    Put(line, std::to_string(t.points));
    Put(line, t.note);
  }
  Put(line, std::to_string(graded.problems.size()));
  for (const std::string& p : graded.problems) Put(line, p);
  Put(line, "end");
  return line + "\n";
}

std::string CheckSum(const std::string& bytes) {
  RunningSum sum;
  sum.Add(bytes);
  return sum.Hex();
}

std::string LogHeadingLine(const LogHeading& heading) {
  std::string line = kContestTag;
  Put(line, heading.contestSum);
  Put(line, kGraderTag);
  Put(line, heading.grader);
  Put(line, heading.graderSum);
  Put(line, kBeganTag);
  Put(line, heading.began);
  Put(line, kTimeLimitTag);
  Put(line, std::to_string(heading.timeLimitSeconds));
  return line + "\n";
}

std::optional<LogHeading> ReadLogHeading(const std::string& log, OlderLog* older) {
  *older = OlderLog::None;
  const size_t end = log.find('\n');
  if (end == std::string::npos) return std::nullopt;
  const std::vector<std::string> f = Fields(log.substr(0, end));
  // An older log's heading ends before its grader, or before its time limit.
  if (f.size() == kGraderTagField && f[kContestTagField] == kContestTag &&
      f[kContestSumField].size() == 16) {
    *older = OlderLog::WithoutGrader;
    return std::nullopt;
  }
  // The size is tested first, so that the indexes up to kBeganField, which is 6, are in range.
  if (f.size() < kTimeLimitTagField || f[kContestTagField] != kContestTag ||
      f[kContestSumField].size() != 16 || f[kGraderTagField] != kGraderTag ||
      f[kGraderSumField].size() != 16 || f[kBeganTagField] != kBeganTag ||
      !IsMoment(f[kBeganField])) {
    return std::nullopt;
  }
  if (f.size() == kTimeLimitTagField) {
    *older = OlderLog::WithoutTimeLimit;
    return std::nullopt;
  }
  int limit = 0;
  // The exact count refuses a heading with anything after its limit.
  if (f.size() != kHeadingFields || f[kTimeLimitTagField] != kTimeLimitTag ||
      !ReadWholeNumber(f[kTimeLimitField], &limit) || limit < 1) {
    return std::nullopt;
  }
  return LogHeading{f[kContestSumField], f[kGraderField], f[kGraderSumField], f[kBeganField],
                    limit};
}

std::vector<GradedContestant> ReadGradedLog(const std::string& log) {
  std::vector<GradedContestant> all;
  size_t start = 0;
  while (start < log.size()) {
    const size_t end = log.find('\n', start);
    if (end == std::string::npos) break;  // cut short
    GradedContestant graded;
    // The heading needs no skipping: its first field is "contest", not "contestant", so Parse
    // refuses it.
    if (Parse(log.substr(start, end - start), &graded)) all.push_back(std::move(graded));
    start = end + 1;
  }
  return all;
}

}  // namespace ruv::contest
