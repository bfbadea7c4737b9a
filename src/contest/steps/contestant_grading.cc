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

std::string VerdictWord(Verdict verdict) { return FactsOf(verdict).checkWord; }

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
  // The grading ends at the first failure of the results directory.
  auto failed = [&](const std::string& path, const std::string& reason) {
    graded.resultsFailure = path.empty() ? reason : "\"" + path + "\": " + reason;
    graded.stopped = true;
    return graded;
  };
  if (const Done made = host.MakeDirectory(work); !made) return failed(work, made.reason);

  const std::string score = work + "/" + kScoreFile;
  const std::string output = work + "/" + kOutputFile;
  // The files that the runs are given live in the worker's spare directory
  // between contestants and are moved in and out, made afresh for each
  // contestant: each reference before the first run, from the bytes read at
  // the check (a reference changed since is never seen), and written over
  // again before its own run, and each output,
  // copied from the contest, just before its run. No run then makes or deletes
  // a file but its own verdict text: a file system that is slow to make a
  // file beside files just deleted (ext4) costs nothing more, and each
  // grader's sync finds little else to put on disk.
  const std::string spareOutput = settings.spares + "/" + kOutputFile;
  std::string spareReferences[kTestCount];
  // The first failure, with its file, else empty.
  auto takeBackEverything = [&] {
    std::string failure;
    for (int t = 0; t <= kTestCount; ++t) {
      const std::string path = t < kTestCount ? work + "/" + std::to_string(t) + ".OUT" : output;
      const Done done = TakeBack(host, path, t < kTestCount ? spareReferences[t] : spareOutput);
      if (!done && failure.empty()) failure = "\"" + path + "\": " + done.reason;
    }
    return failure;
  };
  for (int t = 0; t < kTestCount; ++t) {
    const std::string reference = std::to_string(t) + ".OUT";
    spareReferences[t] = settings.spares + "/" + reference;
    if (const Done written = host.WriteRunFile(spareReferences[t], plan.referenceBytes[t]);
        !written) {
      takeBackEverything();
      return failed(spareReferences[t], written.reason);
    }
    const Done moved = host.RenameEntry(spareReferences[t], work + "/" + reference);
    if (!moved) {
      takeBackEverything();
      return failed(work + "/" + reference, moved.reason);
    }
  }

  std::vector<std::string> entries;
  for (int t = 0; t < kTestCount; ++t) {
    if (host.Interrupted() || settings.halted()) {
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
    auto resultsFailed = [&](const std::string& path, const std::string& reason) {
      takeBackEverything();
      return failed(path, reason);
    };

    bool denied = false;
    bool given = false;
    const PlannedOutput& planned = contestant.outputs[t];
    CopyResult copy;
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
        copy = host.CopyOneFile(contestant.directory + "/" + planned.name, into, false);
        switch (copy.end) {
          case CopyResult::Copied: given = true; break;
          case CopyResult::Link: why = "the output is a link"; break;
          case CopyResult::NotRegular: why = "the output is not a regular file"; break;
          case CopyResult::NotWritten: return resultsFailed(into, copy.reason);
          case CopyResult::NotRead: break;
        }
        if (given && !there) {
          if (const Done moved = host.RenameEntry(spareOutput, output); !moved) {
            return resultsFailed(output, moved.reason);
          }
        }
        if (why.empty() && !given) {
          entries.push_back(OutputEntry(planned, &copy));
          TakeBack(host, output, spareOutput);
          notGraded("output not read", "not graded: the output could not be read: " + copy.reason);
          continue;
        }
      }
      if (!why.empty()) {
        note(head + "graded absent: " + why);
        ++graded.deniedOutputs;
        denied = true;
      }
    }
    entries.push_back(OutputEntry(planned, &copy));
    // The last test's output, left there, would be graded for this one.
    if (const Done away = given ? Done::Yes() : TakeBack(host, output, spareOutput); !away) {
      return resultsFailed(output, away.reason);
    }

    // The run's reference as the check read it, whatever an earlier run
    // made of the copy (rewritten, removed, a directory put in its place):
    // the first run's copy was just moved in.
    if (t > 0) {
      const std::string reference = work + "/" + test + ".OUT";
      Done written = host.WriteRunFile(reference, plan.referenceBytes[t]);
      if (!written && host.RemoveAll(reference)) {
        written = host.WriteRunFile(reference, plan.referenceBytes[t]);
      }
      if (!written) return resultsFailed(reference, written.reason);
    }
    // A score file or verdict text not read is the results directory's
    // failure; one not there holds nothing.
    const FileBytes scoresBefore = host.ReadWholeFile(score);
    if (scoresBefore.status == FileBytes::Failed) return resultsFailed(score, scoresBefore.reason);
    const long before = LineCount(scoresBefore);
    const std::string printed = work + "/" + test + ".txt";
    const RunOutcome outcome =
        host.Run({settings.grader, {test, name}, work, printed, settings.timeLimitSeconds});
    settings.afterRun();
    if (outcome.end == RunOutcome::End::NoOutputFile) return resultsFailed(printed, outcome.reason);
    const FileBytes scores = host.ReadWholeFile(score);
    if (scores.status == FileBytes::Failed) return resultsFailed(score, scores.reason);
    const FileBytes printedFile = host.ReadWholeFile(printed);
    if (printedFile.status == FileBytes::Failed) {
      return resultsFailed(printed, printedFile.reason);
    }
    const RunReading reading = ReadRun(t, name, given, outcome, before, scores, printedFile.bytes,
                                       settings.timeLimitSeconds);
    cell = reading.cell;
    if (!reading.graded) {
      // A run that did not count may have found the results' disk full, its
      // verdict text or score line cut short: then that disk failed, not the
      // grader.
      if (const Done room = ProbeRoom(host, work); !room) {
        return resultsFailed(RoomProbe(work),
                             room.reason + " (test " + test + "'s run did not count)");
      }
      notGraded(cell.note, reading.problem);
      continue;
    }
    if (!reading.problem.empty()) note(head + reading.problem);
    if (denied && cell.verdict == Verdict::Absent) cell.verdict = Verdict::AbsentNotRegular;
    result.total += cell.points;
    result.tests.push_back(cell);
  }
  if (const std::string left = takeBackEverything(); !left.empty()) return failed("", left);
  if (!result.complete) result.total = 0;
  graded.outputsSum = SumOfEntries(entries);
  return graded;
}

std::vector<std::string> CheckReferences(ContestHost& host, ContestPlan& plan,
                                         const GradingSettings& settings,
                                         const std::string& scratch, bool* stopped) {
  *stopped = false;
  std::vector<std::string> faults;
  // Each reference graded against itself, in test order: a test and what
  // its run did, for those not graded right.
  std::vector<std::pair<int, std::string>> failed;
  int checked = 0;
  for (int t = 0; t < kTestCount; ++t) {
    if (plan.references[t].empty()) continue;
    if (host.Interrupted()) {
      *stopped = true;
      return faults;
    }
    const std::string test = std::to_string(t);
    const std::string reference = "reference " + test + ".OUT: ";
    const std::string dir = scratch + "/" + test;
    const std::string copy = dir + "/" + test + ".OUT";
    auto cannot = [&](const std::string& reason) {
      faults.push_back(reference + "cannot be graded against itself in \"" + scratch +
                       "\": " + reason);
      return faults;
    };
    if (const Done made = host.MakeDirectory(dir); !made) return cannot(made.reason);
    // Read once, from a copy (a link to the reference is followed).
    const CopyResult copied = host.CopyOneFile(plan.references[t], copy, true);
    if (copied.end == CopyResult::NotWritten) return cannot(copied.reason);
    const FileBytes bytes =
        copied.end == CopyResult::Copied ? host.ReadWholeFile(copy) : FileBytes{};
    if (copied.end != CopyResult::Copied || bytes.status != FileBytes::Read) {
      const std::string why = copied.end == CopyResult::Copied ? bytes.reason : copied.reason;
      faults.push_back(reference + "cannot be read" + (why.empty() ? "" : ": " + why));
      continue;
    }
    plan.referenceBytes[t] = bytes.bytes;
    if (const Done written = host.WriteRunFile(dir + "/" + kOutputFile, bytes.bytes); !written) {
      return cannot(written.reason);
    }
    const RunOutcome outcome = host.Run({settings.grader,
                                         {test, kCheckName},
                                         dir,
                                         dir + "/" + test + ".txt",
                                         settings.timeLimitSeconds});
    if (outcome.end == RunOutcome::End::NoOutputFile) return cannot(outcome.reason);
    if (outcome.end == RunOutcome::End::NotStarted) {
      faults.push_back("grader \"" + settings.grader + "\": does not start" +
                       (outcome.reason.empty() ? "" : ": " + outcome.reason));
      return faults;
    }
    ++checked;
    const FileBytes printed = host.ReadWholeFile(dir + "/" + test + ".txt");
    const RunReading reading =
        ReadRun(t, kCheckName, true, outcome, 0, host.ReadWholeFile(dir + "/" + kScoreFile),
                printed.bytes, settings.timeLimitSeconds);
    if (reading.graded && reading.cell.verdict == Verdict::Correct) continue;
    if (outcome.end == RunOutcome::End::Exited && outcome.status == 106) {
      // Given the reference as the answer too, the grader reads no number
      // in it.
      faults.push_back(reference + "holds no whole number (graded against itself: " +
                       LastLine(printed.bytes) + ")");
    } else {
      failed.push_back(
          {t, reading.graded ? "graded " + VerdictWord(reading.cell.verdict) : reading.problem});
    }
  }
  // An interrupt at the last run stops the check too, whatever that run did.
  if (host.Interrupted()) {
    *stopped = true;
    return faults;
  }
  // A grader that fails every run the same way is named once.
  const bool allAlike = static_cast<int>(failed.size()) == checked && checked > 1 &&
                        std::all_of(failed.begin(), failed.end(), [&](const auto& f) {
                          return f.second == failed.front().second;
                        });
  if (allAlike) {
    faults.push_back("grader \"" + settings.grader +
                     "\": grades no reference against itself: " + failed.front().second);
  } else {
    for (const auto& [t, what] : failed) {
      faults.push_back("reference " + std::to_string(t) +
                       ".OUT: the grader does not grade it right against itself: " + what);
    }
  }
  return faults;
}

}  // namespace ruv::contest
