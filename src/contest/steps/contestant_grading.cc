// Runs the grader on each test of one contestant and reads what it left.
#include "contest/steps/contestant_grading.h"

#include <algorithm>
#include <optional>

#include "contest/steps/graded_log.h"
#include "contest/steps/whole_number.h"

namespace ruv::contest {
namespace {

const char kScoreFile[] = "PUNCTAJ.TXT";
const char kOutputFile[] = "ruv.out";
// The contestant's name in the check's runs.
const char kCheckName[] = "reference";

// The lines of a file as wc -l counts them: its line feeds.
long LineCount(const FileBytes& file) {
  return static_cast<long>(std::count(file.bytes.begin(), file.bytes.end(), '\n'));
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

// Moves a run's file back to its spare place, or removes it; not done when
// it is left where it is.
Done TakeBack(ContestHost& host, const std::string& path, const std::string& spare) {
  Done moved = Done::No("it cannot be removed");
  if (host.KindOf(path, false) == EntryKind::Regular) {
    moved = host.RenameEntry(path, spare);
    if (moved) return moved;
  }
  // Nothing found is removed too, in case the look failed.
  return host.RemoveAll(path) ? Done::Yes() : moved;
}

// The file of a few kilobytes written and put on disk in a directory, then
// removed, by ProbeRoom.
std::string RoomProbe(const std::string& directory) { return directory + "/.room"; }

// Whether the results' disk has room and takes writes now, else the
// system's reason for the probe's file.
Done ProbeRoom(ContestHost& host, const std::string& directory) {
  const std::string probe = RoomProbe(directory);
  const Done done = host.WriteFileWhole(probe, std::string(4096, '\0'));
  host.RemoveAll(probe);
  return done;
}

// What the grader prints, and all it prints, when the answer it is given
// holds a text that is no whole number: the report of code 106 at its
// reading of ruv.out.
const char kNoNumberReport[] = "Runtime error 106 at 0000:0113.\r\n";

std::string Describe(const RunOutcome& outcome, int timeLimitSeconds) {
  switch (outcome.end) {
    case RunOutcome::End::Exited: return "status " + std::to_string(outcome.status);
    case RunOutcome::End::Signalled: return "ended by signal " + std::to_string(outcome.status);
    case RunOutcome::End::TimedOut:
      return "stopped after " + std::to_string(timeLimitSeconds) + " s";
    case RunOutcome::End::NotStarted: break;
    case RunOutcome::End::NoOutputFile: return "no output file";
  }
  return "not started";
}

// What one run of a test came to, from how it ended, the score file's
// lines before it and the score file and the text it printed after it.
struct RunReading {
  TestResult cell;
  bool graded = false;
  // For the problem list, after the name and the test: what a run not
  // graded did, or of a graded one what the operator should know.
  std::string problem;
};

RunReading ReadRun(int test, const std::string& name, bool given, const RunOutcome& outcome,
                   long linesBefore, const FileBytes& scores, const std::string& printedText,
                   int timeLimitSeconds) {
  RunReading reading;
  TestResult& cell = reading.cell;
  cell.test = test;
  std::string points;
  if (LineCount(scores) == linesBefore + 1) points = LastLine(scores.bytes);
  const std::string report = LastLine(printedText);
  const std::string shownReport = StartsWith(report, "Runtime error ") ? report : "no report";
  const std::string left =
      points.empty() ? "no score line" : "score line " + points + " not counted";
  const std::string what = Describe(outcome, timeLimitSeconds);
  const bool exited = outcome.end == RunOutcome::End::Exited;
  if (given && exited && outcome.status == 106 && LineCount(scores) == linesBefore &&
      printedText == kNoNumberReport) {
    // The contestant's answer is a text: the grader's own verdict of it,
    // no points and no score line.
    cell.verdict = Verdict::NoNumber;
    reading.graded = true;
    reading.problem = "no whole number, 0 points: " + report;
    return reading;
  }
  if (outcome.end == RunOutcome::End::NotStarted) {
    // Nothing ran: the system's reason is all there is to say.
    cell.note = what;
    reading.problem = what + (outcome.reason.empty() ? "" : ": " + outcome.reason);
    return reading;
  }
  if (!exited || outcome.status != 0 || points.empty()) {
    cell.note = what;
    reading.problem = what + ", " + left + ": " + shownReport;
    return reading;
  }
  if (!ReadWholeNumber(points, &cell.points)) {
    cell.points = 0;
    cell.note = "score line not a number";
    reading.problem = "status 0, score line " + points + " is no number: " + shownReport;
    return reading;
  }
  std::string misfit;
  if (!VerdictOfOutput(printedText, test, name, given, cell.points, &cell.verdict, &misfit)) {
    cell.points = 0;
    cell.verdict = Verdict::NotGraded;
    cell.note = misfit.empty() ? "unexpected output" : "verdict does not fit";
    reading.problem = "status 0, score line " + points +
                      " not counted: " + (misfit.empty() ? "unexpected output" : misfit);
    return reading;
  }
  reading.graded = true;
  return reading;
}

// What a test's output is, for the check sum of what a contestant was
// graded from: the sum of the bytes read, else how it was none.
std::string OutputEntry(const PlannedOutput& planned, const CopyResult* read) {
  if (planned.name.empty()) return "none";
  if (planned.kind == EntryKind::Link) return "link";
  if (planned.kind != EntryKind::Regular) return "other";
  switch (read->end) {
    case CopyResult::Copied: return read->sum;
    case CopyResult::Link: return "link";
    case CopyResult::NotRegular: return "other";
    case CopyResult::NotRead:
    case CopyResult::NotWritten: break;
  }
  return "unread";
}

std::string SumOfEntries(const std::vector<std::string>& entries) {
  std::string all;
  for (const std::string& e : entries) all += e + ";";
  return CheckSum(all);
}

}  // namespace

std::string OutputsSum(ContestHost& host, const PlannedContestant& contestant) {
  std::vector<std::string> entries;
  for (int t = 0; t < kTestCount; ++t) {
    const PlannedOutput& planned = contestant.outputs[t];
    const bool regular = !planned.name.empty() && planned.kind == EntryKind::Regular;
    const CopyResult read =
        regular ? host.SumOfFile(contestant.directory + "/" + planned.name) : CopyResult{};
    entries.push_back(OutputEntry(planned, &read));
  }
  return SumOfEntries(entries);
}

bool VerdictOfOutput(const std::string& printed, int test, const std::string& name,
                     bool outputGiven, int points, Verdict* verdict, std::string* misfit) {
  const std::vector<std::string> lines = Lines(printed);
  const std::string t = std::to_string(test);
  const int worth = test >= 0 && test < kTestCount ? TestPoints[test] : 0;
  const std::string p = std::to_string(points);
  misfit->clear();
  auto otherTest = [&](const std::string& shown) {
    *misfit = "the verdict is of test " + ShownName(shown) + ", not of test " + t;
  };
  const char kNoneGiven[] = "the verdict grades an output, and the run was given none";
  const char correctMiddle[] = " CORECT - ";
  const char incorrectEnd[] = " INCORECT 0 puncte";
  if (lines.size() == 1 && lines[0] == "Fisierul de iesire ruv.out  ABSENT! - 0 puncte") {
    if (outputGiven) {
      *misfit = "the verdict says no output was given, and the run was given one";
    } else if (points != 0) {
      *misfit = "the score line gives " + p + " points to an absent verdict";
    }
    *verdict = Verdict::Absent;
  } else if (const size_t middle = lines.size() == 2 ? lines[1].find(correctMiddle) : 0;
             lines.size() == 2 && StartsWith(lines[0], "CONCURENT: ") &&
             StartsWith(lines[1], "TESTUL ") && middle != std::string::npos &&
             lines[1].ends_with(" puncte")) {
    const std::string shownName = lines[0].substr(sizeof "CONCURENT: " - 1);
    const std::string shownTest = lines[1].substr(7, middle - 7);
    const size_t from = middle + sizeof correctMiddle - 1;
    const std::string given = lines[1].substr(from, lines[1].size() - 7 - from);
    if (shownTest != t) {
      otherTest(shownTest);
    } else if (!outputGiven) {
      *misfit = kNoneGiven;
    } else if (shownName != name) {
      *misfit =
          "the verdict names the contestant \"" + ShownName(shownName) + "\", not \"" + name + "\"";
    } else if (given != std::to_string(worth)) {
      *misfit = "the verdict gives " + ShownName(given) + " points, and test " + t + " is worth " +
                std::to_string(worth);
    } else if (points != worth) {
      *misfit = "the score line gives " + p + " points, and test " + t + " is worth " +
                std::to_string(worth);
    }
    *verdict = Verdict::Correct;
  } else if (lines.size() == 3 && StartsWith(lines[0], "Test ") &&
             lines[0].ends_with(incorrectEnd) && StartsWith(lines[1], "Nr obtinut    Tu:") &&
             StartsWith(lines[2], "              OK:")) {
    // "Test " and the end may overlap in a text too short to hold a test.
    const size_t around = 5 + sizeof incorrectEnd - 1;
    const std::string shownTest =
        lines[0].size() < around ? "" : lines[0].substr(5, lines[0].size() - around);
    if (shownTest != t) {
      otherTest(shownTest);
    } else if (!outputGiven) {
      *misfit = kNoneGiven;
    } else if (points != 0) {
      *misfit = "the score line gives " + p + " points to an incorrect verdict";
    }
    *verdict = Verdict::Incorrect;
  } else {
    return false;
  }
  return misfit->empty();
}

namespace {

// Grading one contestant in its directory work: the references put in
// place, each test in turn (its output handed to its run, its reference
// restored, the run, and what the run left read), and at the end every file
// that the runs were given taken back to the worker's spare directory.
//
// The files that the runs are given live in the worker's spare directory
// between contestants and are moved in and out, made afresh for each
// contestant: each reference before the first run, from the bytes read at
// the check (a reference changed since is never seen), and written over
// again before its own run, and each output, copied from the contest, just
// before its run. No run then makes or deletes a file but its own verdict
// text: a file system that is slow to make a file beside files just deleted
// (ext4) costs nothing more, and each grader's sync finds little else to
// put on disk.
class ContestantGrading {
 public:
  ContestantGrading(ContestHost& host, const ContestPlan& plan, const PlannedContestant& contestant,
                    const std::string& work, const GradingSettings& settings)
      : host_(host),
        plan_(plan),
        contestant_(contestant),
        name_(contestant.name),
        work_(work),
        settings_(settings),
        score_(work + "/" + kScoreFile),
        output_(work + "/" + kOutputFile),
        spareOutput_(settings.spares + "/" + kOutputFile) {}

  GradedContestant Grade();

 private:
  // Where a step leaves a test: its grading goes on, the test is done (its
  // cell kept), or the whole grading stops (graded_ says why).
  enum class Next { On, TestDone, Stop };
  // What a test's run was given as its output.
  struct Handed {
    bool given = false;   // the contestant's output, copied in
    bool denied = false;  // none, as it is a link or no regular file
  };

  void Note(const std::string& line) { graded_.problems.push_back(line); }
  // How the problem list begins a line about test t.
  std::string Head(int t) const { return name_ + " test " + std::to_string(t) + ": "; }
  std::string ReferenceAt(int t) const { return work_ + "/" + std::to_string(t) + ".OUT"; }
  std::string PrintedAt(int t) const { return work_ + "/" + std::to_string(t) + ".txt"; }
  std::string SpareReferenceAt(int t) const {
    return settings_.spares + "/" + std::to_string(t) + ".OUT";
  }

  void NotePlan();
  Next Failed(const std::string& path, const std::string& reason);
  Next FailedTakingBack(const std::string& path, const std::string& reason);
  std::string TakeBackEverything();
  Next PutReferences();
  Next GradeTest(int t);
  Next HandOutput(int t, Handed* handed);
  Next RestoreReference(int t);
  Next RunTest(int t, const Handed& handed);
  Next ReadWhatTheRunLeft(int t, const Handed& handed, const RunOutcome& outcome,
                          long scoreLinesBefore);
  void NotGraded(const TestResult& cell, const std::string& line);

  ContestHost& host_;
  const ContestPlan& plan_;
  const PlannedContestant& contestant_;
  const std::string& name_;
  const std::string& work_;
  const GradingSettings& settings_;
  const std::string score_;
  const std::string output_;
  const std::string spareOutput_;
  GradedContestant graded_;
  // What each test's output was, for graded_.outputsSum.
  std::vector<std::string> entries_;
};

GradedContestant ContestantGrading::Grade() {
  graded_.result.name = name_;
  NotePlan();
  if (const Done made = host_.MakeDirectory(work_); !made) {
    Failed(work_, made.reason);
    return graded_;
  }
  if (PutReferences() == Next::Stop) return graded_;
  for (int t = 0; t < kTestCount; ++t) {
    if (host_.Interrupted() || settings_.halted()) {
      TakeBackEverything();
      graded_.stopped = true;
      return graded_;
    }
    if (GradeTest(t) == Next::Stop) return graded_;
  }
  if (const std::string left = TakeBackEverything(); !left.empty()) {
    Failed("", left);
    return graded_;
  }
  if (!graded_.result.complete) graded_.result.total = 0;
  graded_.outputsSum = SumOfEntries(entries_);
  return graded_;
}

void ContestantGrading::NotePlan() {
  if (!contestant_.HasOutputs()) {
    Note(name_ + ": no outputs (0.out to 9.out), every test graded absent");
  }
  for (const std::string& ignored : contestant_.ignored) {
    Note(name_ + ": ignored \"" + ShownName(ignored) + "\", not an output");
  }
}

// The grading ends at the first failure of the results directory.
ContestantGrading::Next ContestantGrading::Failed(const std::string& path,
                                                  const std::string& reason) {
  graded_.resultsFailure = path.empty() ? reason : "\"" + path + "\": " + reason;
  graded_.stopped = true;
  return Next::Stop;
}

ContestantGrading::Next ContestantGrading::FailedTakingBack(const std::string& path,
                                                            const std::string& reason) {
  TakeBackEverything();
  return Failed(path, reason);
}

// The first failure, with its file, else empty.
std::string ContestantGrading::TakeBackEverything() {
  std::string failure;
  for (int t = 0; t <= kTestCount; ++t) {
    const std::string path = t < kTestCount ? ReferenceAt(t) : output_;
    const Done done = TakeBack(host_, path, t < kTestCount ? SpareReferenceAt(t) : spareOutput_);
    if (!done && failure.empty()) failure = "\"" + path + "\": " + done.reason;
  }
  return failure;
}

ContestantGrading::Next ContestantGrading::PutReferences() {
  for (int t = 0; t < kTestCount; ++t) {
    if (const Done written = host_.WriteRunFile(SpareReferenceAt(t), plan_.referenceBytes[t]);
        !written) {
      return FailedTakingBack(SpareReferenceAt(t), written.reason);
    }
    if (const Done moved = host_.RenameEntry(SpareReferenceAt(t), ReferenceAt(t)); !moved) {
      return FailedTakingBack(ReferenceAt(t), moved.reason);
    }
  }
  return Next::On;
}

ContestantGrading::Next ContestantGrading::GradeTest(int t) {
  Handed handed;
  Next next = HandOutput(t, &handed);
  if (next == Next::On && t > 0) next = RestoreReference(t);
  return next == Next::On ? RunTest(t, handed) : next;
}

// Gives the run its output as ruv.out, or none: the contestant's, copied,
// unless it is none, a link or no regular file; an output that cannot be
// read is no run, the test not graded.
ContestantGrading::Next ContestantGrading::HandOutput(int t, Handed* handed) {
  const PlannedOutput& planned = contestant_.outputs[t];
  CopyResult copy;
  if (!planned.name.empty()) {
    std::string why;
    if (planned.kind == EntryKind::Link) {
      why = "the output is a link";
    } else if (planned.kind != EntryKind::Regular) {
      why = "the output is not a regular file";
    } else {
      // The copy is made without following a link, so that none swapped in
      // since the check is followed either; over the last test's output
      // when there is one, else into the spare file, moved in.
      const bool there = host_.KindOf(output_, false) == EntryKind::Regular;
      const std::string into = there ? output_ : spareOutput_;
      copy = host_.CopyOneFile(contestant_.directory + "/" + planned.name, into, false);
      switch (copy.end) {
        case CopyResult::Copied: handed->given = true; break;
        case CopyResult::Link: why = "the output is a link"; break;
        case CopyResult::NotRegular: why = "the output is not a regular file"; break;
        case CopyResult::NotWritten: return FailedTakingBack(into, copy.reason);
        case CopyResult::NotRead: break;
      }
      if (handed->given && !there) {
        if (const Done moved = host_.RenameEntry(spareOutput_, output_); !moved) {
          return FailedTakingBack(output_, moved.reason);
        }
      }
      if (why.empty() && !handed->given) {
        entries_.push_back(OutputEntry(planned, &copy));
        TakeBack(host_, output_, spareOutput_);
        NotGraded({t, Verdict::NotGraded, 0, "output not read"},
                  "not graded: the output could not be read: " + copy.reason);
        return Next::TestDone;
      }
    }
    if (!why.empty()) {
      Note(Head(t) + "graded absent: " + why);
      ++graded_.deniedOutputs;
      handed->denied = true;
    }
  }
  entries_.push_back(OutputEntry(planned, &copy));
  // The last test's output, left there, would be graded for this one.
  if (const Done away = handed->given ? Done::Yes() : TakeBack(host_, output_, spareOutput_);
      !away) {
    return FailedTakingBack(output_, away.reason);
  }
  return Next::On;
}

// The run's reference as the check read it, whatever an earlier run made
// of the copy (rewritten, removed, a directory put in its place): the first
// run's copy was just moved in.
ContestantGrading::Next ContestantGrading::RestoreReference(int t) {
  const std::string reference = ReferenceAt(t);
  Done written = host_.WriteRunFile(reference, plan_.referenceBytes[t]);
  if (!written && host_.RemoveAll(reference)) {
    written = host_.WriteRunFile(reference, plan_.referenceBytes[t]);
  }
  if (!written) return FailedTakingBack(reference, written.reason);
  return Next::On;
}

// Runs the grader on test t. A score file or verdict text not read, before
// the run or after it, is the results directory's failure; one not there
// holds nothing.
ContestantGrading::Next ContestantGrading::RunTest(int t, const Handed& handed) {
  const FileBytes scoresBefore = host_.ReadWholeFile(score_);
  if (scoresBefore.status == FileBytes::Failed) {
    return FailedTakingBack(score_, scoresBefore.reason);
  }
  const std::string printed = PrintedAt(t);
  const RunOutcome outcome = host_.Run(
      {settings_.grader, {std::to_string(t), name_}, work_, printed, settings_.timeLimitSeconds});
  settings_.afterRun();
  if (outcome.end == RunOutcome::End::NoOutputFile) {
    return FailedTakingBack(printed, outcome.reason);
  }
  return ReadWhatTheRunLeft(t, handed, outcome, LineCount(scoresBefore));
}

// The test's cell from the score file and the verdict text that the run
// left, and what the problem list says of it.
ContestantGrading::Next ContestantGrading::ReadWhatTheRunLeft(int t, const Handed& handed,
                                                              const RunOutcome& outcome,
                                                              long scoreLinesBefore) {
  const FileBytes scores = host_.ReadWholeFile(score_);
  if (scores.status == FileBytes::Failed) return FailedTakingBack(score_, scores.reason);
  const std::string printed = PrintedAt(t);
  const FileBytes printedFile = host_.ReadWholeFile(printed);
  if (printedFile.status == FileBytes::Failed) {
    return FailedTakingBack(printed, printedFile.reason);
  }
  const RunReading reading = ReadRun(t, name_, handed.given, outcome, scoreLinesBefore, scores,
                                     printedFile.bytes, settings_.timeLimitSeconds);
  TestResult cell = reading.cell;
  if (!reading.graded) {
    // A run that did not count may have found the results' disk full, its
    // verdict text or score line cut short: then that disk failed, not the
    // grader.
    if (const Done room = ProbeRoom(host_, work_); !room) {
      return FailedTakingBack(
          RoomProbe(work_), room.reason + " (test " + std::to_string(t) + "'s run did not count)");
    }
    NotGraded(cell, reading.problem);
    return Next::TestDone;
  }
  if (!reading.problem.empty()) Note(Head(t) + reading.problem);
  if (handed.denied && cell.verdict == Verdict::Absent) cell.verdict = Verdict::AbsentNotRegular;
  graded_.result.total += cell.points;
  graded_.result.tests.push_back(cell);
  return Next::TestDone;
}

void ContestantGrading::NotGraded(const TestResult& cell, const std::string& line) {
  Note(Head(cell.test) + line);
  ++graded_.notGraded;
  graded_.result.complete = false;
  graded_.result.tests.push_back(cell);
}

// How the check of one reference ends: it ran, or it did not (a fault
// named, or none), or the whole check stops (its fault named).
enum class SelfCheck { Ran, NotRun, Stop };

// A test that the grader did not grade right against its own reference,
// and what its run did.
struct Misgraded {
  int test;
  std::string what;
};

std::string CannotGradeAgainstItself(int t, const std::string& scratch, const std::string& reason) {
  return "reference " + std::to_string(t) + ".OUT: cannot be graded against itself in \"" +
         scratch + "\": " + reason;
}

// The grader's run on the reference of test t, given it as the answer too,
// in dir, and what it came to.
SelfCheck GradeAgainstItself(ContestHost& host, const GradingSettings& settings,
                             const std::string& scratch, const std::string& dir, int t,
                             const std::string& bytes, std::vector<std::string>* faults,
                             std::vector<Misgraded>* misgraded) {
  if (const Done written = host.WriteRunFile(dir + "/" + kOutputFile, bytes); !written) {
    faults->push_back(CannotGradeAgainstItself(t, scratch, written.reason));
    return SelfCheck::Stop;
  }
  const std::string test = std::to_string(t);
  const RunOutcome outcome = host.Run({settings.grader,
                                       {test, kCheckName},
                                       dir,
                                       dir + "/" + test + ".txt",
                                       settings.timeLimitSeconds});
  if (outcome.end == RunOutcome::End::NoOutputFile) {
    faults->push_back(CannotGradeAgainstItself(t, scratch, outcome.reason));
    return SelfCheck::Stop;
  }
  if (outcome.end == RunOutcome::End::NotStarted) {
    faults->push_back("grader \"" + settings.grader + "\": does not start" +
                      (outcome.reason.empty() ? "" : ": " + outcome.reason));
    return SelfCheck::Stop;
  }
  const FileBytes printed = host.ReadWholeFile(dir + "/" + test + ".txt");
  const RunReading reading =
      ReadRun(t, kCheckName, true, outcome, 0, host.ReadWholeFile(dir + "/" + kScoreFile),
              printed.bytes, settings.timeLimitSeconds);
  if (reading.graded && reading.cell.verdict == Verdict::Correct) return SelfCheck::Ran;
  if (outcome.end == RunOutcome::End::Exited && outcome.status == 106) {
    // Given the reference as the answer too, the grader reads no number
    // in it.
    faults->push_back("reference " + test + ".OUT: holds no whole number (graded against itself: " +
                      LastLine(printed.bytes) + ")");
  } else {
    misgraded->push_back({t, reading.graded
                                 ? "graded " + std::string(FactsOf(reading.cell.verdict).checkWord)
                                 : reading.problem});
  }
  return SelfCheck::Ran;
}

// Reads the reference of test t once, from a copy in a directory of its own
// in scratch (a link to the reference is followed), into the plan, and
// grades it against itself.
SelfCheck CheckReference(ContestHost& host, ContestPlan& plan, const GradingSettings& settings,
                         const std::string& scratch, int t, std::vector<std::string>* faults,
                         std::vector<Misgraded>* misgraded) {
  const std::string test = std::to_string(t);
  const std::string dir = scratch + "/" + test;
  const std::string copy = dir + "/" + test + ".OUT";
  if (const Done made = host.MakeDirectory(dir); !made) {
    faults->push_back(CannotGradeAgainstItself(t, scratch, made.reason));
    return SelfCheck::Stop;
  }
  const CopyResult copied = host.CopyOneFile(plan.references[t], copy, true);
  if (copied.end == CopyResult::NotWritten) {
    faults->push_back(CannotGradeAgainstItself(t, scratch, copied.reason));
    return SelfCheck::Stop;
  }
  const FileBytes bytes = copied.end == CopyResult::Copied ? host.ReadWholeFile(copy) : FileBytes{};
  if (copied.end != CopyResult::Copied || bytes.status != FileBytes::Read) {
    const std::string why = copied.end == CopyResult::Copied ? bytes.reason : copied.reason;
    faults->push_back("reference " + test + ".OUT: cannot be read" +
                      (why.empty() ? "" : ": " + why));
    return SelfCheck::NotRun;
  }
  plan.referenceBytes[t] = bytes.bytes;
  return GradeAgainstItself(host, settings, scratch, dir, t, bytes.bytes, faults, misgraded);
}

// The faults of the tests that the grader did not grade right against
// their references, of checked runs: a grader that fails every run the
// same way is named once.
void NameMisgraded(const std::string& grader, const std::vector<Misgraded>& misgraded, int checked,
                   std::vector<std::string>* faults) {
  const bool allAlike = static_cast<int>(misgraded.size()) == checked && checked > 1 &&
                        std::all_of(misgraded.begin(), misgraded.end(), [&](const Misgraded& m) {
                          return m.what == misgraded.front().what;
                        });
  if (allAlike) {
    faults->push_back("grader \"" + grader +
                      "\": grades no reference against itself: " + misgraded.front().what);
    return;
  }
  for (const Misgraded& m : misgraded) {
    faults->push_back("reference " + std::to_string(m.test) +
                      ".OUT: the grader does not grade it right against itself: " + m.what);
  }
}

}  // namespace

GradedContestant GradeContestant(ContestHost& host, const ContestPlan& plan,
                                 const PlannedContestant& contestant, const std::string& work,
                                 const GradingSettings& settings) {
  return ContestantGrading(host, plan, contestant, work, settings).Grade();
}

std::vector<std::string> CheckReferences(ContestHost& host, ContestPlan& plan,
                                         const GradingSettings& settings,
                                         const std::string& scratch, bool* stopped) {
  *stopped = false;
  std::vector<std::string> faults;
  // Each reference graded against itself, in test order; those not graded
  // right are named after the others.
  std::vector<Misgraded> misgraded;
  int checked = 0;
  for (int t = 0; t < kTestCount; ++t) {
    if (plan.references[t].empty()) continue;
    if (host.Interrupted()) {
      *stopped = true;
      return faults;
    }
    switch (CheckReference(host, plan, settings, scratch, t, &faults, &misgraded)) {
      case SelfCheck::Ran: ++checked; break;
      case SelfCheck::NotRun: break;
      case SelfCheck::Stop: return faults;
    }
  }
  // An interrupt at the last run stops the check too, whatever that run did.
  if (host.Interrupted()) {
    *stopped = true;
    return faults;
  }
  NameMisgraded(settings.grader, misgraded, checked, &faults);
  return faults;
}

}  // namespace ruv::contest
