// Writes and reads the log of contestants graded: tab-separated fields,
// with backslash, tab and line feed escaped.
#include "contest/graded_log.h"

#include <cstdint>
#include <cstdio>

#include "contest/whole_number.h"

namespace ruv::contest {
namespace {

// Turns each graded contestant into one tab-separated line and back again. GradedLogLine writes
// the fields through Put, and ReadGradedLog cuts the log at line feeds and has Parse take the
// fields, split by Fields, in that same order, so a change to one side needs the same change to
// the other. The log's first line has the tag "contest", which Parse refuses as it does a damaged
// line, so ReadGradedLog passes over it; LogIsFor is what checks it.
const char kTag[] = "contestant";

// The tab goes before the field, so a line must begin with its tag already in place. Escaping
// keeps a raw tab or line feed out of the text: a note "a", tab, "b" is stored as a\tb and cannot
// be taken for two fields.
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

std::vector<std::string> Fields(const std::string& line) {
  // Starting with one field makes n tabs give n + 1 fields, empty ones included, so an empty note
  // keeps its place.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      const char e = line[++i];
      // Any escaped character but t and n stands for itself, which is how a doubled backslash
      // becomes one.
      fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Fills *graded as it goes, so after false it may be half filled and must be dropped.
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
  std::string tag, name;
  int total = 0, complete = 0, tests = 0, problems = 0;
  if (!next(&tag) || tag != kTag || !next(&name) || !number(&total) || !number(&complete) ||
      !number(&graded->notGraded) || !number(&graded->deniedOutputs) || !number(&tests)) {
    return false;
  }
  graded->result.name = name;
  graded->result.total = total;
  graded->result.complete = complete != 0;
  for (int k = 0; k < tests; ++k) {
    TestResult t;
    int verdict = 0;
    // The bound is checked before the cast, so no number above NotGraded becomes a Verdict.
    if (!number(&t.test) || !number(&verdict) || verdict > static_cast<int>(Verdict::NotGraded) ||
        !number(&t.points) || !next(&t.note)) {
      return false;
    }
    t.verdict = static_cast<Verdict>(verdict);
    graded->result.tests.push_back(t);
  }
  if (!number(&problems)) return false;
  for (int k = 0; k < problems; ++k) {
    std::string p;
    if (!next(&p)) return false;
    graded->problems.push_back(p);
  }
  std::string end;
  // The end mark must also be the last field: with no tests and no problems a line has exactly
  // nine fields, and a tenth gets it refused.
  return next(&end) && end == "end" && i == f.size();
}

}  // namespace

std::string GradedLogLine(const GradedContestant& graded) {
  const ContestantResult& r = graded.result;
  std::string line = kTag;
  Put(line, r.name);
  Put(line, std::to_string(r.total));
  Put(line, r.complete ? "1" : "0");
  Put(line, std::to_string(graded.notGraded));
  Put(line, std::to_string(graded.deniedOutputs));
  Put(line, std::to_string(r.tests.size()));
  for (const TestResult& t : r.tests) {
    Put(line, std::to_string(t.test));
    Put(line, std::to_string(static_cast<int>(t.verdict)));
    Put(line, std::to_string(t.points));
    Put(line, t.note);
  }
  Put(line, std::to_string(graded.problems.size()));
  for (const std::string& p : graded.problems) Put(line, p);
  Put(line, "end");
  return line + "\n";
}

std::string ContestLogLine(const std::string& identity) {
  // 64-bit FNV-1a: no secret to keep, only a change to notice.
  uint64_t sum = 14695981039346656037ull;
  // Taken as unsigned char, a byte above 127 is not sign-extended, so the sum does not depend on
  // whether char is signed.
  for (unsigned char c : identity) {
    sum ^= c;
    sum *= 1099511628211ull;
  }
  // Sixteen digits, padded with zeros, and the closing null.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(sum));
  return std::string("contest\t") + hex + "\n";
}

bool LogIsFor(const std::string& log, const std::string& identity) {
  // The compared text ends in a line feed, so the whole first line must match; an empty log
  // matches nothing.
  return log.starts_with(ContestLogLine(identity));
}

std::vector<GradedContestant> ReadGradedLog(const std::string& log) {
  std::vector<GradedContestant> all;
  size_t start = 0;
  while (start < log.size()) {
    const size_t end = log.find('\n', start);
    if (end == std::string::npos) break;  // cut short
    GradedContestant graded;
    if (Parse(log.substr(start, end - start), &graded)) all.push_back(std::move(graded));
    start = end + 1;
  }
  return all;
}

}  // namespace ruv::contest
