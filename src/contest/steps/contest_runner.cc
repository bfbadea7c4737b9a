// The contest runner's command line, its check of the whole contest, the
// side-by-side grading, the progress shown and the results written.
#include "contest/steps/contest_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#include "contest/page/standings.h"
#include "contest/results/shown_text.h"
#include "contest/steps/contest_plan.h"
#include "contest/steps/contest_sheets.h"
#include "contest/steps/contestant_grading.h"
#include "contest/steps/graded_log.h"
#include "contest/steps/whole_number.h"

namespace ruv::contest {
namespace {

const char kMe[] = "ruv-grade-contest";
const char kUsage[] =
    "usage: ruv-grade-contest [-j N] [--resume] [--time-limit SECONDS] [--title TEXT]\n"
    "                         [--language en|ro] [--public] [GRADER [CONTEST [RESULTS]]]\n";

struct Options {
  unsigned jobs = 0;  // 0: one per processor
  bool resume = false;
  int timeLimitSeconds = 60;
  // The standings page's title and language; forPublic asks for the
  // public page beside the full one.
  PageOptions page;
  std::vector<std::string> positional;
  bool help = false;
};

bool ParseCount(const std::string& text, int max, int* value) {
  int v = 0;
  if (!ReadWholeNumber(text, &v) || v < 1 || v > max) return false;
  *value = v;
  return true;
}

// Reads the options (on Windows "/?" asks for the usage too, as it does of
// the system's own commands); on a fault returns its message.
std::string ParseOptions(const std::vector<std::string>& arguments, bool windows,
                         Options* options) {
  bool optionsEnd = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (windows && !optionsEnd && a == "/?") {
      options->help = true;
      continue;
    }
    if (optionsEnd || a.size() < 2 || a[0] != '-') {
      options->positional.push_back(a);
      continue;
    }
    // An option's value: joined to it (-j4, --jobs=4) or the next argument.
    auto value = [&](const std::string& shortName, const std::string& longName, std::string* v) {
      if (a == shortName || a == longName) {
        if (i + 1 >= arguments.size()) return false;
        *v = arguments[++i];
        return true;
      }
      if (!shortName.empty() && a.compare(0, shortName.size(), shortName) == 0) {
        *v = a.substr(shortName.size());
        return true;
      }
      if (a.compare(0, longName.size() + 1, longName + "=") == 0) {
        *v = a.substr(longName.size() + 1);
        return true;
      }
      return false;
    };
    std::string v;
    int n = 0;
    if (a == "--") {
      optionsEnd = true;
    } else if (a == "-h" || a == "--help") {
      options->help = true;
    } else if (a == "--resume") {
      options->resume = true;
    } else if (a.compare(0, 2, "-j") == 0 || a.compare(0, 6, "--jobs") == 0) {
      if (!value("-j", "--jobs", &v)) return "option " + a + " needs a number";
      if (!ParseCount(v, 1024, &n)) {
        return "the number of jobs must be a whole number from 1 to 1024, not '" + v + "'";
      }
      options->jobs = static_cast<unsigned>(n);
    } else if (a.compare(0, 12, "--time-limit") == 0) {
      if (!value("", "--time-limit", &v)) return "option " + a + " needs a number of seconds";
      if (!ParseCount(v, 86400, &n)) {
        return "the time limit must be a whole number of seconds from 1 to 86400, not '" + v + "'";
      }
      options->timeLimitSeconds = static_cast<int>(n);
    } else if (a == "--title" || a.compare(0, 8, "--title=") == 0) {
      if (!value("", "--title", &options->page.title)) return "option --title needs a text";
    } else if (a == "--language" || a.compare(0, 11, "--language=") == 0) {
      if (!value("", "--language", &v)) return "option --language needs en or ro";
      if (v != "en" && v != "ro") return "the language must be en or ro, not '" + v + "'";
      options->page.language = v == "ro" ? PageLanguage::Romanian : PageLanguage::English;
    } else if (a == "--public") {
      options->page.forPublic = true;
    } else {
      return "unknown option '" + a + "'";
    }
  }
  if (options->positional.size() > 3) return "too many arguments";
  return "";
}

// A path without the separators that end it ("C:\R\t2\", ".../tr/"): the
// same directory, named one way. A root ("/", "C:\") stays as it is.
std::string WithoutEndSeparators(std::string path, char separator) {
  auto ends = [&] { return path.back() == '/' || path.back() == separator; };
  while (path.size() > 1 && ends() && !(path.size() == 3 && path[1] == ':')) path.pop_back();
  return path;
}

std::string BaseName(std::string path, char separator) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == separator)) path.pop_back();
  const size_t slash = path.find_last_of(std::string("/") + separator);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Parent(const std::string& path, char separator) {
  const size_t slash = path.find_last_of(std::string("/") + separator);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The directories of the workers' spare files, which live only while the
// contestants are graded.
const char kSpares[] = ".spare-";

// Removes them; empty when none is left, else the first that may be, and
// why.
std::string RemoveSpares(ContestHost& host, const std::string& results) {
  const std::string cannot = "the workers' spare files cannot be removed";
  const std::optional<std::vector<DirectoryEntry>> entries = host.ListDirectory(results);
  if (!entries) {
    return "\"" + results + "/" + kSpares + "*\": " + cannot +
           ": the results directory cannot be listed";
  }
  std::string left;
  for (const DirectoryEntry& e : *entries) {
    if (e.name.compare(0, sizeof kSpares - 1, kSpares) != 0) continue;
    const std::string path = results + "/" + e.name;
    if (const Done removed = host.RemoveAll(path); !removed && left.empty()) {
      left = "\"" + path + "\": " + cannot + ": " + removed.reason;
    }
  }
  return left;
}

// What a resume must find as it was: the contest, each reference's bytes
// as the check read them and the contestants' names, each field after its
// length. (The grader is kept beside it in the log's heading.)
std::string ContestIdentity(const ContestPlan& plan, const std::string& contest) {
  std::string identity;
  auto put = [&](const std::string& field) {
    identity += std::to_string(field.size()) + ":" + field;
  };
  put(contest);
  for (int t = 0; t < kTestCount; ++t) {
    plan.references[t].empty() ? put("-") : put(plan.referenceBytes[t]);
  }
  for (const PlannedContestant& contestant : plan.contestants) put(contestant.name);
  return identity;
}

// A moment as the sheets show it: "2026-06-14 09:30 UTC", of the
// Gregorian calendar, a moment before 1970 too.
std::string UtcText(long long seconds) {
  namespace chrono = std::chrono;
  const chrono::sys_seconds moment{chrono::seconds(seconds)};
  const chrono::sys_days day = chrono::floor<chrono::days>(moment);
  const chrono::year_month_day date{day};
  const chrono::hh_mm_ss time{moment - day};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d UTC", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()));
  return text;
}

// When a grading begins, as UTC text: the time of day, or the moment that
// SOURCE_DATE_EPOCH names when it is set (for results of fixed bytes); on a
// fault its message.
std::string GradingBegins(ContestHost& host, std::string* fault) {
  const std::optional<std::string> fixed = host.Environment("SOURCE_DATE_EPOCH");
  if (!fixed) return UtcText(host.WallClock());
  long long seconds = 0;
  // At most the last second of the year 9999.
  if (!ReadWholeNumber(*fixed, &seconds, 12) || seconds > 253402300799) {
    *fault = "SOURCE_DATE_EPOCH \"" + ShownName(*fixed) +
             "\": not a whole number of seconds since 1970-01-01 00:00 UTC, up to the year 9999";
    return "";
  }
  return UtcText(seconds);
}

// A duration as minutes and seconds, m:ss, to the nearest second: "12:05".
std::string MinutesAndSeconds(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// On Windows, what a path ending in a quote most likely is: "C:\R\q\" in
// cmd, whose backslash before the closing quote keeps the quote (the
// system's rule for a command line), so that C:\R\q" arrives. Empty
// otherwise.
std::string QuotingTrap(ContestHost& host, const std::string& path) {
  if (host.Separator() != '\\' || path.empty() || path.back() != '"') return "";
  return " (written \"" + path.substr(0, path.size() - 1) +
         "\\\" on the command line, its last backslash kept the closing quote: end it "
         "without that backslash, or with two)";
}

// The places a grading works with, found from the command line.
struct Places {
  std::string grader;   // the program to run
  std::string contest;  // absolute
  std::string results;  // absolute
  std::string logPath;
  std::string contestants;  // the results' directory of contestants
  bool resultsGiven = false;
};

// The grader, the contest and the results as the command line names them;
// false, with the message written, when the grader or the contest is not
// there to grade.
bool FindPlaces(ContestHost& host, const Options& options, Places* places) {
  const char sep = host.Separator();
  const std::vector<std::string>& given = options.positional;
  auto argument = [&](size_t i) { return i < given.size() ? given[i] : std::string(); };

  // The grader: as named, else the one beside this program.
  const std::string graderName =
      !argument(0).empty() ? argument(0) : host.OwnDirectory() + sep + "ruv-grader";
  places->grader = host.FindProgram(graderName);
  if (places->grader.empty()) {
    host.WriteError(std::string(kMe) + ": cannot run the grader '" + graderName + "'\n");
    return false;
  }

  // The contest: as named, else the example contest installed beside it.
  std::string contest = argument(1);
  if (contest.empty()) {
    const std::string own = host.OwnDirectory();
    contest = own + sep + "contest";
    if (host.KindOf(contest, true) != EntryKind::Directory) {
      contest = own + sep + ".." + sep + "share" + sep + "ruv-grader" + sep + "contest";
    }
  }
  // What the system said, where it can say neither what is there nor that
  // nothing is (a directory on the way that may not be searched, a loop of
  // links, a file on the way).
  auto cannotLookUp = [&] {
    const std::string why = host.LookupFailure(contest);
    if (!why.empty()) {
      host.WriteError(std::string(kMe) + ": the contest '" + contest +
                      "' cannot be looked up: " + why + QuotingTrap(host, contest) + "\n");
    }
    return !why.empty();
  };
  switch (host.KindOf(contest, true)) {
    case EntryKind::Directory: break;
    case EntryKind::Missing:
      if (cannotLookUp()) return false;
      host.WriteError(std::string(kMe) + ": no such contest '" + contest + "'\n");
      return false;
    case EntryKind::Other:
      if (cannotLookUp()) return false;
      [[fallthrough]];
    default:
      host.WriteError(std::string(kMe) + ": the contest '" + contest + "' is no directory\n");
      return false;
  }
  places->contest = WithoutEndSeparators(host.AbsolutePath(contest), sep);

  // The results: as named, else NAME-results in the current directory;
  // when not there yet, its parent's full path and its name.
  const std::string results = WithoutEndSeparators(
      !argument(2).empty() ? argument(2) : BaseName(places->contest, sep) + "-results", sep);
  // Made absolute from its parent while it is not there, so that its name
  // reaches the checks as given (Windows would cut off a '.' at its end).
  const bool bare = results.find_first_of(std::string("/") + sep) == std::string::npos;
  places->results = WithoutEndSeparators(
      host.KindOf(results, false) != EntryKind::Missing
          ? host.AbsolutePath(results)
          : host.AbsolutePath(bare ? "." : Parent(results, sep)) + sep + BaseName(results, sep),
      sep);
  places->resultsGiven = !argument(2).empty();
  places->logPath = places->results + "/" + kGradedLogName;
  places->contestants = places->results + "/contestants";
  return true;
}

// Whether the results directory would be the contest or lie inside it, by
// what the directories are, not by how their paths are spelled: the results
// directory when it is there, else its parent, and every directory above it,
// against the contest and where each link at its top leads (contestants/ or
// reference/ a link elsewhere). Empty when outside, else the fault's words
// after the results directory's name.
std::string InsideContest(ContestHost& host, const Places& places) {
  const char sep = host.Separator();
  std::string start = places.results;
  if (host.KindOf(start, true) != EntryKind::Directory) {
    start = Parent(places.results, sep);
    // No parent: the check of the results directory says so.
    if (host.KindOf(start, true) != EntryKind::Directory) return "";
  }
  const DirectoryChain up = host.WayUp(start);
  if (up.identities.empty()) {
    return "cannot be checked against the contest: \"" + start + "\": " + up.reason;
  }
  const DirectoryChain contest = host.WayUp(places.contest);
  if (contest.identities.empty()) {
    return "cannot be checked against the contest: \"" + places.contest + "\": " + contest.reason;
  }
  // Each place the next grading reads, with the link that leads to it.
  std::vector<std::pair<std::string, std::string>> read{{contest.identities[0], ""}};
  for (const DirectoryEntry& entry :
       host.ListDirectory(places.contest).value_or(std::vector<DirectoryEntry>{})) {
    if (entry.kind != EntryKind::Link) continue;
    const DirectoryChain linked = host.WayUp(places.contest + sep + entry.name);
    if (!linked.identities.empty()) read.emplace_back(linked.identities[0], entry.name);
  }
  for (const std::string& identity : up.identities) {
    for (const auto& [place, link] : read) {
      if (identity != place) continue;
      return "inside the contest \"" + places.contest + "\"" +
             (link.empty() ? "" : " (where its link \"" + link + "\" leads)") +
             ", which the next grading would read as part of the contest" +
             (places.resultsGiven ? "; name one outside it" : "; name one outside it as RESULTS");
    }
  }
  return "";
}

// Adds to the plan's faults what stops grading into the results directory,
// and reads what a resumed grading finished before into logged; a resumed
// grading keeps the time its log's heading began.
void CheckResults(ContestHost& host, const Options& options, const Places& places,
                  LogHeading* heading, ContestPlan* plan, std::vector<GradedContestant>* logged) {
  const std::string& results = places.results;
  const std::string shown = "results directory \"" + results + "\": ";
  if (const std::string inside = InsideContest(host, places); !inside.empty()) {
    plan->faults.push_back(shown + inside);
    return;
  }
  const EntryKind resultsKind = host.KindOf(results, false);
  // A device's name ("C:\R\con" is the device \\.\con), which the system
  // finds there whatever the folder holds.
  if (host.Separator() == '\\') {
    if (const std::string why = WindowsCannotHold(BaseName(results, '\\')); !why.empty()) {
      plan->faults.push_back(shown + why);
      return;
    }
  }
  // A path the system cannot look up (a name with a quote or a '*', a
  // directory on the way it may not search): neither there nor missing.
  if (resultsKind == EntryKind::Missing || resultsKind == EntryKind::Other) {
    if (const std::string why = host.LookupFailure(results); !why.empty()) {
      plan->faults.push_back(shown + "cannot be looked up: " + why + QuotingTrap(host, results));
      return;
    }
  }
  if (options.resume && resultsKind == EntryKind::Missing) {
    plan->faults.push_back(shown +
                           "does not exist, so there is nothing to resume (leave out --resume "
                           "to grade anew)");
    return;
  }
  if (!options.resume) {
    if (resultsKind != EntryKind::Missing) {
      plan->faults.push_back(shown + "exists already (remove it, name another, or give --resume)");
    } else if (host.KindOf(Parent(results, host.Separator()), true) != EntryKind::Directory) {
      plan->faults.push_back(shown + "its parent directory does not exist");
    }
    return;
  }
  const FileBytes log = resultsKind == EntryKind::Directory ? host.ReadWholeFile(places.logPath)
                                                            : FileBytes{FileBytes::Missing, "", ""};
  OlderLog older = OlderLog::None;
  const std::optional<LogHeading> begun =
      log.status == FileBytes::Read ? ReadLogHeading(log.bytes, &older) : std::nullopt;
  if (log.status == FileBytes::Failed) {
    plan->faults.push_back(shown + "its " + kGradedLogName + " cannot be read: " + log.reason);
  } else if (!begun) {
    plan->faults.push_back(
        shown + (older == OlderLog::WithoutGrader
                     ? "was graded by an older ruv-grade-contest, whose graded.log names "
                       "neither the grader nor when the grading began, so it cannot be "
                       "graded on; grade anew into another directory"
                 : older == OlderLog::WithoutTimeLimit
                     ? "was graded by an older ruv-grade-contest, whose graded.log keeps "
                       "neither the time limit nor what each contestant was graded from, so it "
                       "cannot be graded on; grade anew into another directory"
                     : "holds no results of this program to resume"));
  } else if (begun->contestSum != heading->contestSum) {
    plan->faults.push_back(
        shown +
        "was graded from another contest, or from one changed since (its references or its "
        "contestants), so it cannot be graded on; grade anew into another directory");
  } else if (begun->grader != heading->grader || begun->graderSum != heading->graderSum) {
    plan->faults.push_back(shown + "was graded with another grader, \"" + begun->grader +
                           "\", or with one changed since, so it cannot be graded on with \"" +
                           heading->grader +
                           "\"; resume with that grader, or grade anew into another directory");
  } else if (begun->timeLimitSeconds != heading->timeLimitSeconds) {
    const std::string then = std::to_string(begun->timeLimitSeconds);
    plan->faults.push_back(shown + "was graded with --time-limit " + then + ", not " +
                           std::to_string(heading->timeLimitSeconds) +
                           ", which changes what a run comes to, so it cannot be graded on; "
                           "resume with --time-limit " +
                           then + ", or grade anew into another directory");
  } else {
    heading->began = begun->began;
    *logged = ReadGradedLog(log.bytes);
  }
}

// The check's runs: each reference graded against itself in a scratch
// directory outside the contest and its results, removed after; the faults
// found go to the plan's. False, with the message written, at an interrupt.
bool CheckReferencesAside(ContestHost& host, const Options& options, const Places& places,
                          ContestPlan* plan) {
  std::string reason;
  const std::string scratch = host.MakeScratchDirectory(&reason);
  if (scratch.empty()) {
    plan->faults.push_back(
        "the references cannot be graded against themselves: no scratch directory can be made "
        "among the system's temporary files: " +
        reason);
    return true;
  }
  bool stopped = false;
  GradingSettings settings{places.grader, options.timeLimitSeconds, "", [] {}};
  const std::vector<std::string> faults = CheckReferences(host, *plan, settings, scratch, &stopped);
  host.RemoveAll(scratch);
  if (stopped) {
    host.WriteError(std::string(kMe) +
                    ": interrupted at the check; nothing was graded or written\n");
    return false;
  }
  plan->faults.insert(plan->faults.end(), faults.begin(), faults.end());
  return true;
}

// Adds to the plan's faults what cannot reach the grader's command line
// as it is: the contestants' names (on Windows, what the ANSI code page
// cannot hold). The grader's own path need not: the grader is started by
// it, and named on its command line by a word that passes.
void CheckCommandLine(ContestHost& host, ContestPlan* plan) {
  for (const PlannedContestant& contestant : plan->contestants) {
    const std::string cannot = host.CommandLineFault(contestant.name);
    if (!cannot.empty()) {
      plan->faults.push_back("contestant \"" + contestant.name +
                             "\": not a name the grader can be given here: " + cannot);
    }
  }
}

// Every fault at once, before anything is graded.
void ReportFaults(ContestHost& host, const std::vector<std::string>& faults) {
  std::string text = std::string(kMe) + ": the contest cannot be graded, nothing was graded:\n";
  for (const std::string& fault : faults) text += "  " + ShownText(fault) + "\n";
  host.WriteError(text);
}

// What a new results directory is made under, beside its place, before it
// is renamed into place whole: its contestants' directory and its log's
// heading in it, so that a kill never leaves a results directory that
// neither a resume nor a new grading takes.
std::string MakingName(const std::string& results) { return results + ".part"; }

// Whether a directory made under the making name holds nothing but what the
// runner puts there before the rename (an empty contestants' directory, a
// log that is empty or holds one first line of the runner's), so that it is
// what a runner killed there left.
bool IsLeftMaking(ContestHost& host, const std::string& making) {
  if (host.KindOf(making, false) != EntryKind::Directory) return false;
  const std::optional<std::vector<DirectoryEntry>> entries = host.ListDirectory(making);
  if (!entries) return false;
  auto isHeading = [](const std::string& bytes) {
    OlderLog older = OlderLog::None;
    return bytes.empty() || (ReadLogHeading(bytes, &older) && bytes.find('\n') == bytes.size() - 1);
  };
  for (const DirectoryEntry& e : *entries) {
    if (e.name == kGradedLogName && e.kind == EntryKind::Regular) {
      const FileBytes log = host.ReadWholeFile(making + "/" + kGradedLogName);
      if (log.status == FileBytes::Read && isHeading(log.bytes)) continue;
      return false;
    }
    if (e.name == "contestants" && e.kind == EntryKind::Directory) {
      const std::optional<std::vector<DirectoryEntry>> inside =
          host.ListDirectory(making + "/contestants");
      if (inside && inside->empty()) continue;
    }
    return false;
  }
  return true;
}

// Makes the results directory, or the contestants' directory that a
// resumed one lacks; false, with the message written, when it cannot. A
// new results directory appears whole: made under its making name with its
// contestants' directory and its log's first line, then renamed into
// place; what a runner killed while making it left there is removed first.
bool MakeResults(ContestHost& host, const Places& places, const std::string& headingLine) {
  auto cannot = [&](const std::string& what, const Done& done, const std::string& more) {
    host.WriteError(std::string(kMe) + ": cannot " + what + ": " + done.reason +
                    "; nothing was graded" + more + "\n");
    return false;
  };
  if (host.KindOf(places.results, false) == EntryKind::Missing) {
    const std::string making = MakingName(places.results);
    if (IsLeftMaking(host, making)) host.RemoveAll(making);
    if (const Done made = host.MakeDirectory(making); !made) {
      return cannot("make \"" + making + "\"", made, "");
    }
    const std::string contestants = making + "/contestants";
    const std::string log = making + "/" + kGradedLogName;
    Done done = host.MakeDirectory(contestants);
    std::string what = done ? "write \"" + log + "\"" : "make \"" + contestants + "\"";
    if (done) done = host.AppendDurably(log, headingLine);
    if (done) {
      done = host.RenameEntry(making, places.results);
      what = "rename \"" + making + "\" to \"" + places.results + "\"";
    }
    if (!done) {
      return cannot(what, done,
                    host.RemoveAll(making)
                        ? ""
                        : "; \"" + making + "\" could not be removed again: remove it");
    }
  } else if (host.KindOf(places.contestants, false) != EntryKind::Directory) {
    if (const Done made = host.MakeDirectory(places.contestants); !made) {
      return cannot("make \"" + places.contestants + "\"", made, "");
    }
  }
  return true;
}

// The first failure of the results directory, shared by the workers.
class ResultsFailure {
 public:
  void Note(const std::string& failure) {
    const std::lock_guard<std::mutex> lock(lock_);
    if (first_.empty()) first_ = failure;
    failed_ = true;
  }
  bool Failed() const { return failed_.load(); }
  std::string First() const {
    const std::lock_guard<std::mutex> lock(lock_);
    return first_;
  }

 private:
  mutable std::mutex lock_;
  std::atomic<bool> failed_{false};
  std::string first_;
};

// Each contestant's grading, in the plan's order: those a resumed grading
// finished before, and those graded now; empty for one not graded.
using Slots = std::vector<std::unique_ptr<GradedContestant>>;

// The line that shows a contestant graded when the output is no terminal:
// its name, a mark for each run ('!' for one not graded) and its total.
std::string GradedLine(const PlannedContestant& planned, const GradedContestant& graded) {
  std::string line = planned.name + " ";
  for (const TestResult& t : graded.result.tests) {
    line += t.verdict == Verdict::NotGraded ? '!' : '.';
  }
  line += graded.result.complete
              ? " " + std::to_string(graded.result.total)
              : " no total: " + std::to_string(graded.notGraded) +
                    (graded.notGraded == 1 ? " run not graded" : " runs not graded");
  return line;
}

// The grading of every contestant without a slot, side by side: what the
// workers share, each worker's turns, and the progress that the caller's
// thread shows.
class SideBySide {
 public:
  SideBySide(ContestHost& host, const Options& options, const Places& places,
             const ContestPlan& plan, Slots& done, ResultsFailure& failure)
      : host_(host), places_(places), plan_(plan), done_(done), failure_(failure) {
    count_ = plan.contestants.size();
    for (size_t i = 0; i < count_; ++i) {
      if (!done[i]) todo_.push_back(i);
    }
    terminal_ = host.OutputIsTerminal();
    allRuns_ = static_cast<long>(count_) * kTestCount;
    runsDone_ = static_cast<long>(count_ - todo_.size()) * kTestCount;
    finished_ = count_ - todo_.size();
    runsAtStart_ = runsDone_.load();
    start_ = host.Now();
    settings_ = {places.grader, options.timeLimitSeconds, "", [this] { ++runsDone_; },
                 [this] { return failure_.Failed(); }};
  }

  size_t Count() const { return count_; }
  size_t Left() const { return todo_.size(); }
  bool Terminal() const { return terminal_; }

  // One worker: contestants in turn until none is left, an interrupt came
  // or the results directory failed.
  void Work(unsigned index) {
    GradingSettings mine = settings_;
    mine.spares = places_.results + "/" + kSpares + std::to_string(index);
    if (const Done made = host_.MakeDirectory(mine.spares); !made) {
      failure_.Note("\"" + mine.spares + "\": " + made.reason);
      return;
    }
    for (;;) {
      const size_t k = next_.fetch_add(1);
      if (k >= todo_.size() || host_.Interrupted() || failure_.Failed()) return;
      if (!GradeInTurn(todo_[k], mine)) return;
    }
  }

  // The lines waiting, or on a terminal the progress line in place.
  void Tick() {
    if (!terminal_) {
      if (const std::string lines = TakeWaiting(); !lines.empty()) host_.WriteOutput(lines);
      return;
    }
    const long runs = runsDone_.load();
    const double elapsed = host_.Now() - start_;
    const double rate = elapsed > 0 ? static_cast<double>(runs - runsAtStart_) / elapsed : 0;
    std::string line = "\r[" + std::to_string(finished_.load()) + "/" + std::to_string(count_) +
                       " contestants, " + std::to_string(runs) + "/" + std::to_string(allRuns_) +
                       " runs";
    if (rate > 0) {
      line += ", " + std::to_string(static_cast<long>(rate)) + " runs/s, " +
              MinutesAndSeconds(static_cast<double>(allRuns_ - runs) / rate) + " left";
    }
    host_.WriteOutput(line + "]\x1b[K");
  }

  std::string TakeWaiting() {
    const std::lock_guard<std::mutex> lock(shared_);
    std::string lines;
    lines.swap(waiting_);
    return lines;
  }

 private:
  // Grades the contestant of slot i and logs it; false when the worker is
  // to stop (the results directory failed, or an interrupt overtook it).
  bool GradeInTurn(size_t i, const GradingSettings& mine) {
    const PlannedContestant& planned = plan_.contestants[i];
    const std::string work = places_.contestants + "/" + planned.name;
    host_.RemoveAll(work);  // what an interrupted grading left
    auto graded =
        std::make_unique<GradedContestant>(GradeContestant(host_, plan_, planned, work, mine));
    if (!graded->resultsFailure.empty()) {
      failure_.Note(graded->resultsFailure);
      return false;
    }
    // A contestant whose grading an interrupt overtook, its runs perhaps
    // given the break key too, is graded again on resuming.
    if (graded->stopped || host_.Interrupted()) return false;
    // One append of one line, outside the lock: the workers never wait for
    // each other's sync.
    if (const Done logged = host_.AppendDurably(places_.logPath, GradedLogLine(*graded)); !logged) {
      failure_.Note("\"" + places_.logPath + "\": " + logged.reason);
      return false;
    }
    const std::string line = terminal_ ? "" : GradedLine(planned, *graded);
    const std::lock_guard<std::mutex> lock(shared_);
    const size_t position = ++finished_;
    if (!terminal_) {
      waiting_ +=
          "[" + std::to_string(position) + "/" + std::to_string(count_) + "] " + line + "\n";
    }
    done_[i] = std::move(graded);
    return true;
  }

  ContestHost& host_;
  const Places& places_;
  const ContestPlan& plan_;
  Slots& done_;
  ResultsFailure& failure_;
  size_t count_ = 0;
  std::vector<size_t> todo_;  // the slots to grade
  bool terminal_ = false;
  long allRuns_ = 0;
  long runsAtStart_ = 0;
  double start_ = 0;
  GradingSettings settings_;
  std::atomic<size_t> next_{0};
  std::atomic<long> runsDone_{0};
  std::atomic<size_t> finished_{0};
  // The few things the workers share: the slots, and the lines waiting to
  // be shown. The lock is never held across a write, so that no worker
  // waits while the screen or a pipe is slow; the caller's thread shows the
  // lines at each tick.
  std::mutex shared_;
  std::string waiting_;
};

// Grades every contestant without a slot, side by side, showing the
// progress; the log is appended as each one ends. At the first failure of
// the results directory no more runs are started, and no contestant whose
// grading or log line it cut short is kept: each is graded again on
// resuming.
void GradeContestants(ContestHost& host, const Options& options, const Places& places,
                      const ContestPlan& plan, Slots& done, ResultsFailure& failure) {
  SideBySide grading(host, options, places, plan, done, failure);
  const size_t count = grading.Count();
  const size_t before = count - grading.Left();
  host.WriteOutput("grading " + std::to_string(count) +
                   (count == 1 ? " contestant" : " contestants") + " on tests 0 to 9" +
                   (before > 0 ? " (" + std::to_string(before) + " graded before, kept)" : "") +
                   "\n");
  RemoveSpares(host, places.results);  // what a run that crashed left
  unsigned jobs = options.jobs != 0 ? options.jobs : host.ProcessorCount();
  if (jobs == 0) jobs = 1;
  if (jobs > grading.Left()) jobs = static_cast<unsigned>(grading.Left());
  if (jobs > 0) {
    host.RunSideBySide(
        jobs, [&grading](unsigned index) { grading.Work(index); }, [&grading] { grading.Tick(); });
  }
  if (grading.Terminal()) host.WriteOutput("\r\x1b[K");
  if (const std::string lines = grading.TakeWaiting(); !lines.empty()) host.WriteOutput(lines);
  if (const std::string left = RemoveSpares(host, places.results); !left.empty()) {
    failure.Note(left);
  }
}

// What the sheets and the page show: the results in the plan's order,
// whatever the order of grading.
ContestResults CollectResults(const Places& places, char separator, const ContestPlan& plan,
                              const std::string& began, const Slots& done) {
  ContestResults sheet;
  sheet.contestName = BaseName(places.contest, separator);
  sheet.gradedAt = began;
  for (int t = 0; t < kTestCount; ++t) sheet.tests.push_back(t);
  sheet.problems = plan.notes;
  for (const std::unique_ptr<GradedContestant>& graded : done) {
    if (!graded) {
      sheet.incomplete = true;
      continue;
    }
    sheet.contestants.push_back(graded->result);
    for (const std::string& p : graded->problems) sheet.problems.push_back(p);
  }
  return sheet;
}

// The public page, beside the full one.
const char kPublicPage[] = "standings-public.html";

// The log in the plan's order too, then the sheets and the pages, each
// written whole, as many as can be; the first failure, else empty. The
// public page is written when asked for, and kept up to date by a resumed
// grading that finds one, so that it never lags behind the full page.
std::string WriteResults(ContestHost& host, const Places& places, const std::string& headingLine,
                         const Slots& done, const ContestResults& sheet, const PageOptions& page) {
  std::string log = headingLine;
  for (const std::unique_ptr<GradedContestant>& graded : done) {
    if (graded) log += GradedLogLine(*graded);
  }
  const std::string& results = places.results;
  std::string failure;
  auto write = [&](const std::string& path, const std::string& bytes) {
    const Done written = host.WriteFileWhole(path, bytes);
    if (!written && failure.empty()) failure = "\"" + path + "\": " + written.reason;
  };
  write(places.logPath, log);
  write(results + "/scores.csv", ScoresSheet(sheet));
  write(results + "/verdicts.csv", VerdictsSheet(sheet));
  write(results + "/totals.txt", TotalsSheet(sheet));
  write(results + "/problems.txt", ProblemsSheet(sheet));
  PageOptions full = page;
  full.forPublic = false;
  write(results + "/standings.html", RenderStandings(sheet, full));
  const std::string publicPath = results + "/" + kPublicPage;
  if (page.forPublic || host.KindOf(publicPath, false) != EntryKind::Missing) {
    PageOptions published = page;
    published.forPublic = true;
    write(publicPath, RenderStandings(sheet, published));
  } else {
    // What a runner killed at the public page's first write left aside.
    host.RemoveAll(publicPath + ".part");
  }
  return failure;
}

// What the runner says when the results directory failed, while grading
// or at the sheets; the exit status.
int ReportResultsFailure(ContestHost& host, const Places& places, const ContestResults& sheet,
                         size_t count, bool whileGrading, const std::string& failure) {
  const std::string graded = std::to_string(sheet.contestants.size()) + " of " +
                             std::to_string(count) + (count == 1 ? " contestant" : " contestants") +
                             " graded, in " + places.results +
                             (sheet.incomplete ? ", marked interrupted" : "");
  host.WriteError(
      std::string("\n") + kMe + ": cannot write into the results directory: " + failure + "\n" +
      kMe + ": " +
      (whileGrading ? "grading stopped; " + graded : graded + ", but not every sheet written") +
      "; once it can be written again, give --resume to finish\n");
  return kCannotGrade;
}

// The last words: what is left to do after an interrupt, else the totals
// and the problems; returns the exit status.
int Summarize(ContestHost& host, const Places& places, const Slots& done,
              const ContestResults& sheet) {
  const size_t count = done.size();
  if (sheet.incomplete) {
    host.WriteError(std::string("\n") + kMe + ": interrupted; " +
                    std::to_string(sheet.contestants.size()) + " of " + std::to_string(count) +
                    (count == 1 ? " contestant" : " contestants") + " graded so far, in " +
                    places.results + ", marked interrupted; give --resume to grade the rest\n");
    return kInterrupted;
  }
  int notGraded = 0, denied = 0;
  for (const std::unique_ptr<GradedContestant>& graded : done) {
    notGraded += graded->notGraded;
    denied += graded->deniedOutputs;
  }
  std::string summary = "== totals\n" + TotalsSheet(sheet) + "== problems\n";
  if (sheet.problems.empty()) summary += "  none\n";
  for (const std::string& p : sheet.problems) summary += "  " + ShownText(p) + "\n";
  summary += "runs not graded: " + std::to_string(notGraded) +
             "; outputs graded absent as links or no regular files: " + std::to_string(denied) +
             "\nresults: " + places.results + "\n";
  host.WriteOutput(summary);
  return notGraded == 0 ? kEveryRunGraded : kSomeRunNotGraded;
}

}  // namespace

int WithReportFault(ContestHost& host, int status, const std::string& reason) {
  if (reason.empty()) return status;
  host.WriteError(std::string(kMe) + ": write error on standard output: " + reason + "\n");
  return status == kEveryRunGraded || status == kSomeRunNotGraded ? kReportNotWritten : status;
}

int RunContest(ContestHost& host, const std::vector<std::string>& arguments) {
  Options options;
  const std::string bad = ParseOptions(arguments, host.Separator() == '\\', &options);
  if (options.help) {
    host.WriteOutput(kUsage);
    return 0;
  }
  if (!bad.empty()) {
    host.WriteError(std::string(kMe) + ": " + bad + "\n" + kUsage);
    return kCannotGrade;
  }
  Places places;
  if (!FindPlaces(host, options, &places)) return kCannotGrade;

  ContestPlan plan = PlanContest(host, places.contest);
  CheckCommandLine(host, &plan);
  if (!CheckReferencesAside(host, options, places, &plan)) return kInterrupted;
  LogHeading heading;
  heading.contestSum = CheckSum(ContestIdentity(plan, places.contest));
  heading.grader = places.grader;
  heading.timeLimitSeconds = options.timeLimitSeconds;
  std::string fault;
  heading.began = GradingBegins(host, &fault);
  if (!fault.empty()) plan.faults.push_back(fault);
  if (const FileBytes grader = host.ReadWholeFile(places.grader);
      grader.status == FileBytes::Read) {
    heading.graderSum = CheckSum(grader.bytes);
  } else {
    plan.faults.push_back("grader \"" + places.grader + "\": cannot be read (" + grader.reason +
                          "; a check sum of its bytes is kept in " + kGradedLogName + ")");
  }
  std::vector<GradedContestant> logged;
  CheckResults(host, options, places, &heading, &plan, &logged);
  if (!plan.faults.empty()) {
    ReportFaults(host, plan.faults);
    return kCannotGrade;
  }
  const std::string headingLine = LogHeadingLine(heading);
  if (!MakeResults(host, places, headingLine)) return kCannotGrade;

  // A contestant graded before is kept while its outputs are what it was
  // graded from; one whose outputs changed since is graded again.
  Slots done(plan.contestants.size());
  for (size_t i = 0; i < done.size(); ++i) {
    for (GradedContestant& g : logged) {
      if (g.result.name != plan.contestants[i].name) continue;
      if (OutputsSum(host, plan.contestants[i]) == g.outputsSum) {
        done[i] = std::make_unique<GradedContestant>(std::move(g));
      } else {
        host.WriteOutput(g.result.name +
                         ": its outputs changed since it was graded; graded again\n");
      }
      break;
    }
  }
  ResultsFailure failure;
  GradeContestants(host, options, places, plan, done, failure);

  const ContestResults sheet = CollectResults(places, host.Separator(), plan, heading.began, done);
  const std::string unwritten = WriteResults(host, places, headingLine, done, sheet, options.page);
  if (failure.Failed() || !unwritten.empty()) {
    return ReportResultsFailure(host, places, sheet, done.size(), failure.Failed(),
                                failure.Failed() ? failure.First() : unwritten);
  }
  return Summarize(host, places, done, sheet);
}

}  // namespace ruv::contest
