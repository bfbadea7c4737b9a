// Runs the grader on each test of one contestant and reads what it left.
#include "contest/contestant_grading.h"

#include <algorithm>

#include "contest/whole_number.h"

namespace ruv::contest {
namespace {

const char kScoreFile[] = "PUNCTAJ.TXT";
const char kOutputFile[] = "ruv.out";

// The lines of a file as wc -l counts them: its line feeds.
long LineCount(const std::optional<std::string>& text) {
  return text ? static_cast<long>(std::count(text->begin(), text->end(), '\n')) : 0;
}

// The last line of a text, as tail -n 1 gives it, without its carriage
// returns.
std::string LastLine(const std::string& text) {
  std::string body = text;
  if (!body.empty() && body.back() == '\n') body.pop_back();
  const size_t start = body.rfind('\n');
  std::string line = start == std::string::npos ? body : body.substr(start + 1);
  line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
  return line;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Moves a run's file back to its spare place, or removes it.
void TakeBack(ContestHost& host, const std::string& path, const std::string& spare) {
  if (host.KindOf(path, false) == EntryKind::Missing) return;
  if (host.KindOf(path, false) != EntryKind::Regular || !host.RenameEntry(path, spare)) {
    host.RemoveAll(path);
  }
}

std::string Describe(const RunOutcome& outcome, int timeLimitSeconds) {
  switch (outcome.end) {
    case RunOutcome::End::Exited: return "status " + std::to_string(outcome.status);
    case RunOutcome::End::Signalled: return "ended by signal " + std::to_string(outcome.status);
    case RunOutcome::End::TimedOut:
      return "stopped after " + std::to_string(timeLimitSeconds) + " s";
    case RunOutcome::End::NotStarted: break;
  }
  return "not started";
}

}  // namespace

bool VerdictOfOutput(const std::string& printed, int points, Verdict* verdict) {
  const std::vector<std::string> lines = Lines(printed);
  const std::string p = std::to_string(points);
  if (lines.size() == 1 && lines[0] == "Fisierul de iesire ruv.out  ABSENT! - 0 puncte" &&
      points == 0) {
    *verdict = Verdict::Absent;
    return true;
  }
  if (lines.size() == 2 && StartsWith(lines[0], "CONCURENT: ") && StartsWith(lines[1], "TESTUL ") &&
      lines[1].ends_with(" CORECT - " + p + " puncte")) {
    *verdict = Verdict::Correct;
    return true;
  }
  if (lines.size() == 3 && StartsWith(lines[0], "Test ") &&
      lines[0].ends_with(" INCORECT 0 puncte") && StartsWith(lines[1], "Nr obtinut    Tu:") &&
      StartsWith(lines[2], "              OK:") && points == 0) {
    *verdict = Verdict::Incorrect;
    return true;
  }
  return false;
}

GradedContestant GradeContestant(ContestHost& host, const ContestPlan& plan,
                                 const PlannedContestant& contestant, const std::string& work,
                                 const GradingSettings& settings) {
  GradedContestant graded;
  ContestantResult& result = graded.result;
  result.name = contestant.name;
  const std::string& name = contestant.name;
  auto note = [&](const std::string& line) { graded.problems.push_back(line); };

  if (!contestant.HasOutputs()) {
    note(name + ": no outputs (0.out to 9.out), every test graded absent");
  }
  for (const std::string& ignored : contestant.ignored) {
    note(name + ": ignored \"" + ShownName(ignored) + "\", not an output");
  }
  if (!host.MakeDirectory(work)) {
    for (int t = 0; t < kTestCount; ++t) {
      result.tests.push_back({t, Verdict::NotGraded, 0, "no results directory"});
    }
    note(name + ": not graded: cannot make its results directory");
    graded.notGraded = kTestCount;
    result.complete = false;
    return graded;
  }

  const std::string score = work + "/" + kScoreFile;
  const std::string output = work + "/" + kOutputFile;
  // The files that the runs are given live in the worker's spare directory
  // between contestants and are moved in and out, made afresh from the
  // contest's files for each contestant, each reference before the first
  // run and each output just before its run. No run then makes or deletes
  // a file but its own verdict text: a file system that is slow to make a
  // file beside files just deleted (ext4) costs nothing more, and each
  // grader's sync finds little else to put on disk.
  const std::string spareOutput = settings.spares + "/" + kOutputFile;
  std::string spareReferences[kTestCount];
  bool placed[kTestCount] = {};
  for (int t = 0; t < kTestCount; ++t) {
    const std::string reference = std::to_string(t) + ".OUT";
    spareReferences[t] = settings.spares + "/" + reference;
    placed[t] =
        host.CopyOneFile(plan.references[t], spareReferences[t], true) == CopyResult::Copied &&
        host.RenameEntry(spareReferences[t], work + "/" + reference);
  }
  auto takeBackEverything = [&] {
    for (int t = 0; t < kTestCount; ++t) {
      TakeBack(host, work + "/" + std::to_string(t) + ".OUT", spareReferences[t]);
    }
    TakeBack(host, output, spareOutput);
  };

  for (int t = 0; t < kTestCount; ++t) {
    if (host.Interrupted()) {
      takeBackEverything();
      graded.stopped = true;
      return graded;
    }
    const std::string test = std::to_string(t);
    const std::string head = name + " test " + test + ": ";
    TestResult cell{t, Verdict::NotGraded, 0, ""};
    auto notGraded = [&](const std::string& why, const std::string& line) {
      cell.note = why;
      note(head + line);
      ++graded.notGraded;
      result.complete = false;
      result.tests.push_back(cell);
    };

    if (!placed[t]) {
      notGraded("reference not copied", "not graded: the reference could not be copied");
      continue;
    }
    bool denied = false;
    bool given = false;
    const PlannedOutput& planned = contestant.outputs[t];
    if (!planned.name.empty()) {
      std::string why;
      if (planned.kind == EntryKind::Link) {
        why = "the output is a link";
      } else if (planned.kind != EntryKind::Regular) {
        why = "the output is not a regular file";
      } else {
        // The copy is made without following a link, so that none swapped
        // in since the check is followed either; over the last test's
        // output when there is one, else into the spare file, moved in.
        const bool there = host.KindOf(output, false) == EntryKind::Regular;
        const std::string into = there ? output : spareOutput;
        switch (host.CopyOneFile(contestant.directory + "/" + planned.name, into, false)) {
          case CopyResult::Copied: given = there || host.RenameEntry(spareOutput, output); break;
          case CopyResult::Link: why = "the output is a link"; break;
          case CopyResult::NotRegular: why = "the output is not a regular file"; break;
          case CopyResult::Failed: break;
        }
        if (why.empty() && !given) {
          TakeBack(host, output, spareOutput);
          notGraded("output not read", "not graded: the output could not be read");
          continue;
        }
      }
      if (!why.empty()) {
        note(head + "graded absent: " + why);
        ++graded.deniedOutputs;
        denied = true;
      }
    }
    if (!given) TakeBack(host, output, spareOutput);

    const long before = LineCount(host.ReadWholeFile(score));
    const std::string printed = work + "/" + test + ".txt";
    const RunOutcome outcome =
        host.Run({settings.grader, {test, name}, work, printed, settings.timeLimitSeconds});
    settings.afterRun();
    const std::optional<std::string> scores = host.ReadWholeFile(score);
    std::string points;
    if (LineCount(scores) == before + 1) points = LastLine(*scores);

    const std::string printedText = host.ReadWholeFile(printed).value_or("");
    const std::string report = LastLine(printedText);
    const std::string shownReport = StartsWith(report, "Runtime error ") ? report : "no report";
    const std::string left =
        points.empty() ? "no score line" : "score line " + points + " not counted";
    const std::string what = Describe(outcome, settings.timeLimitSeconds);
    if (outcome.end != RunOutcome::End::Exited || outcome.status != 0 || points.empty()) {
      notGraded(what, what + ", " + left + ": " + shownReport);
      continue;
    }
    if (!ReadWholeNumber(points, &cell.points)) {
      notGraded("score line not a number",
                "status 0, score line " + points + " is no number: " + shownReport);
      continue;
    }
    if (!VerdictOfOutput(printedText, cell.points, &cell.verdict)) {
      cell.points = 0;
      notGraded("unexpected output",
                "status 0, score line " + points + " not counted: unexpected output");
      continue;
    }
    if (denied && cell.verdict == Verdict::Absent) cell.verdict = Verdict::AbsentNotRegular;
    result.total += cell.points;
    result.tests.push_back(cell);
  }
  takeBackEverything();
  if (!result.complete) result.total = 0;
  return graded;
}

}  // namespace ruv::contest
