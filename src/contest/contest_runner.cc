// The contest runner's command line, its check of the whole contest, the
// side-by-side grading, the progress shown and the results written.
#include "contest/contest_runner.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>  // std::lock_guard
#include <optional>

#include "contest/contest_plan.h"
#include "contest/contest_sheets.h"
#include "contest/contestant_grading.h"
#include "contest/graded_log.h"
#include "contest/standings.h"

namespace ruv::contest {
namespace {

const char kMe[] = "ruv-grade-contest";
const char kUsage[] =
    "usage: ruv-grade-contest [-j N] [--resume] [--time-limit SECONDS] "
    "[GRADER [CONTEST [RESULTS]]]\n";

struct Options {
  unsigned jobs = 0;  // 0: one per processor
  bool resume = false;
  int timeLimitSeconds = 60;
  std::vector<std::string> positional;
  bool help = false;
};

bool ParseCount(const std::string& text, long max, long* value) {
  if (text.empty() || text.size() > 9) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > max) return false;
  *value = v;
  return true;
}

// Reads the options; on a fault returns its message.
std::string ParseOptions(const std::vector<std::string>& arguments, Options* options) {
  bool optionsEnd = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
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
    long n = 0;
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
    } else {
      return "unknown option '" + a + "'";
    }
  }
  if (options->positional.size() > 3) return "too many arguments";
  return "";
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

void RemoveSpares(ContestHost& host, const std::string& results) {
  for (const DirectoryEntry& e :
       host.ListDirectory(results).value_or(std::vector<DirectoryEntry>{})) {
    if (e.name.compare(0, sizeof kSpares - 1, kSpares) == 0) host.RemoveAll(results + "/" + e.name);
  }
}

// What a resume must find as it was: the contest, each reference's bytes
// and the contestants' names, each field after its length. (The grader may
// be named another way, or be a wrapper of the same grader.)
std::string ContestIdentity(ContestHost& host, const ContestPlan& plan,
                            const std::string& contest) {
  std::string identity;
  auto put = [&](const std::string& field) {
    identity += std::to_string(field.size()) + ":" + field;
  };
  put(contest);
  for (const std::string& reference : plan.references) {
    const std::optional<std::string> bytes =
        reference.empty() ? std::nullopt : host.ReadWholeFile(reference);
    bytes ? put(*bytes) : put("-");
  }
  for (const PlannedContestant& contestant : plan.contestants) put(contestant.name);
  return identity;
}

// A lock for the few things that the workers share, taken with
// std::lock_guard. std::mutex is not there for the Windows build: its
// compiler's thread model (win32) has none.
class SpinLock {
 public:
  void lock() {
    while (flag_.test_and_set(std::memory_order_acquire)) {
    }
  }
  void unlock() { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

std::string Clock(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// The places a grading works with, found from the command line.
struct Places {
  std::string grader;   // the program to run
  std::string contest;  // absolute
  std::string results;  // absolute
  std::string logPath;
  std::string contestants;  // the results' directory of contestants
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
  switch (host.KindOf(contest, true)) {
    case EntryKind::Directory: break;
    case EntryKind::Missing:
      host.WriteError(std::string(kMe) + ": no such contest '" + contest + "'\n");
      return false;
    default:
      host.WriteError(std::string(kMe) + ": the contest '" + contest + "' is no directory\n");
      return false;
  }
  places->contest = host.AbsolutePath(contest);

  // The results: as named, else NAME-results in the current directory.
  places->results = host.AbsolutePath(
      !argument(2).empty() ? argument(2) : BaseName(places->contest, sep) + "-results");
  places->logPath = places->results + "/" + kGradedLogName;
  places->contestants = places->results + "/contestants";
  return true;
}

// Adds to the plan's faults what stops grading into the results directory,
// and reads what a resumed grading finished before into logged.
void CheckResults(ContestHost& host, const Options& options, const Places& places,
                  const std::string& identity, ContestPlan* plan,
                  std::vector<GradedContestant>* logged) {
  const std::string& results = places.results;
  const EntryKind resultsKind = host.KindOf(results, false);
  if (resultsKind != EntryKind::Missing && !options.resume) {
    plan->faults.push_back("results directory \"" + results +
                           "\": exists already (remove it, name another, or give --resume)");
  } else if (resultsKind != EntryKind::Missing) {
    const std::optional<std::string> log = host.ReadWholeFile(places.logPath);
    if (resultsKind != EntryKind::Directory || !log) {
      plan->faults.push_back("results directory \"" + results +
                             "\": holds no results of this program to resume");
    } else if (!LogIsFor(*log, identity)) {
      plan->faults.push_back(
          "results directory \"" + results +
          "\": was graded from another contest, or from one changed since (its "
          "references or its contestants), so it cannot be graded on; grade anew "
          "into another directory");
    } else {
      *logged = ReadGradedLog(*log);
    }
  } else if (host.KindOf(Parent(results, host.Separator()), true) != EntryKind::Directory) {
    plan->faults.push_back("results directory \"" + results +
                           "\": its parent directory does not exist");
  }
}

// Every fault at once, before anything is graded.
void ReportFaults(ContestHost& host, const std::vector<std::string>& faults) {
  std::string text = std::string(kMe) + ": the contest cannot be graded, nothing was graded:\n";
  for (const std::string& fault : faults) text += "  " + fault + "\n";
  host.WriteError(text);
}

// Makes the results directory, or the contestants' directory that a
// resumed one lacks; false, with the message written, when it cannot.
bool MakeResults(ContestHost& host, const Places& places, const std::string& identity) {
  if (host.KindOf(places.results, false) == EntryKind::Missing) {
    if (!host.MakeDirectory(places.results) || !host.MakeDirectory(places.contestants) ||
        !host.AppendDurably(places.logPath, ContestLogLine(identity))) {
      host.WriteError(std::string(kMe) + ": cannot make the results directory \"" + places.results +
                      "\"\n");
      return false;
    }
  } else if (host.KindOf(places.contestants, false) != EntryKind::Directory &&
             !host.MakeDirectory(places.contestants)) {
    host.WriteError(std::string(kMe) + ": cannot make \"" + places.contestants + "\"\n");
    return false;
  }
  return true;
}

// Each contestant's grading, in the plan's order: those a resumed grading
// finished before, and those graded now; empty for one not graded.
using Slots = std::vector<std::unique_ptr<GradedContestant>>;

// Grades every contestant without a slot, side by side, showing the
// progress; the log is appended as each one ends. logFailed tells whether an
// append failed.
void GradeContestants(ContestHost& host, const Options& options, const Places& places,
                      const ContestPlan& plan, Slots& done, bool* logFailed) {
  const size_t count = plan.contestants.size();
  std::vector<size_t> todo;
  for (size_t i = 0; i < count; ++i) {
    if (!done[i]) todo.push_back(i);
  }

  const bool terminal = host.OutputIsTerminal();
  const long allRuns = static_cast<long>(count) * kTestCount;
  std::atomic<size_t> next{0};
  std::atomic<long> runsDone{static_cast<long>(count - todo.size()) * kTestCount};
  std::atomic<size_t> finished{count - todo.size()};
  const long runsAtStart = runsDone.load();
  const double start = host.Now();
  // The few things the workers share: the slots and the screen.
  SpinLock shared;
  std::atomic<bool> appendFailed{false};

  host.WriteOutput("grading " + std::to_string(count) +
                   (count == 1 ? " contestant" : " contestants") + " on tests 0 to 9" +
                   (todo.size() < count
                        ? " (" + std::to_string(count - todo.size()) + " graded before, kept)"
                        : "") +
                   "\n");
  GradingSettings settings{places.grader, options.timeLimitSeconds, "",
                           [&runsDone] { ++runsDone; }};
  RemoveSpares(host, places.results);  // what a run that crashed left
  auto worker = [&](unsigned index) {
    GradingSettings mine = settings;
    mine.spares = places.results + "/" + kSpares + std::to_string(index);
    host.MakeDirectory(mine.spares);
    for (;;) {
      const size_t k = next.fetch_add(1);
      if (k >= todo.size() || host.Interrupted()) return;
      const PlannedContestant& planned = plan.contestants[todo[k]];
      const std::string work = places.contestants + "/" + planned.name;
      host.RemoveAll(work);  // what an interrupted grading left
      auto graded =
          std::make_unique<GradedContestant>(GradeContestant(host, plan, planned, work, mine));
      // A contestant whose grading an interrupt overtook, its runs perhaps
      // given the break key too, is graded again on resuming.
      if (graded->stopped || host.Interrupted()) return;
      // One append of one line, outside the lock: the workers never wait
      // for each other's sync.
      if (!host.AppendDurably(places.logPath, GradedLogLine(*graded))) appendFailed = true;
      std::string line;
      if (!terminal) {
        line = planned.name + " ";
        for (const TestResult& t : graded->result.tests) {
          line += t.verdict == Verdict::NotGraded ? '!' : '.';
        }
        line += graded->result.complete ? " " + std::to_string(graded->result.total)
                                        : std::string(" incomplete");
      }
      const std::lock_guard<SpinLock> lock(shared);
      const size_t position = ++finished;
      if (!terminal) {
        host.WriteOutput("[" + std::to_string(position) + "/" + std::to_string(count) + "] " +
                         line + "\n");
      }
      done[todo[k]] = std::move(graded);
    }
  };
  auto tick = [&]() {
    if (!terminal) return;
    const long runs = runsDone.load();
    const double elapsed = host.Now() - start;
    const double rate = elapsed > 0 ? static_cast<double>(runs - runsAtStart) / elapsed : 0;
    std::string line = "\r[" + std::to_string(finished.load()) + "/" + std::to_string(count) +
                       " contestants, " + std::to_string(runs) + "/" + std::to_string(allRuns) +
                       " runs";
    if (rate > 0) {
      line += ", " + std::to_string(static_cast<long>(rate)) + " runs/s, " +
              Clock(static_cast<double>(allRuns - runs) / rate) + " left";
    }
    const std::lock_guard<SpinLock> lock(shared);
    host.WriteOutput(line + "]\x1b[K");
  };
  unsigned jobs = options.jobs != 0 ? options.jobs : host.ProcessorCount();
  if (jobs == 0) jobs = 1;
  if (jobs > todo.size()) jobs = static_cast<unsigned>(todo.size());
  if (jobs > 0) host.RunSideBySide(jobs, worker, tick);
  if (terminal) host.WriteOutput("\r\x1b[K");
  RemoveSpares(host, places.results);
  *logFailed = appendFailed.load();
}

// What the sheets and the page show: the results in the plan's order,
// whatever the order of grading.
ContestResults CollectResults(const Places& places, char separator, const Slots& done) {
  ContestResults sheet;
  sheet.contestName = BaseName(places.contest, separator);
  for (int t = 0; t < kTestCount; ++t) sheet.tests.push_back(t);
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

// The log in the plan's order too, then the sheets and the page, each
// written whole; false when any of them could not be.
bool WriteResults(ContestHost& host, const Places& places, const std::string& identity,
                  const Slots& done, const ContestResults& sheet) {
  std::string log = ContestLogLine(identity);
  for (const std::unique_ptr<GradedContestant>& graded : done) {
    if (graded) log += GradedLogLine(*graded);
  }
  const std::string& results = places.results;
  bool written = host.WriteFileWhole(places.logPath, log);
  written = host.WriteFileWhole(results + "/scores.csv", ScoresSheet(sheet)) && written;
  written = host.WriteFileWhole(results + "/verdicts.csv", VerdictsSheet(sheet)) && written;
  written = host.WriteFileWhole(results + "/totals.txt", TotalsSheet(sheet)) && written;
  written = host.WriteFileWhole(results + "/problems.txt", ProblemsSheet(sheet)) && written;
  written = host.WriteFileWhole(results + "/standings.html", RenderStandings(sheet)) && written;
  return written;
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
                    places.results + ", marked incomplete; give --resume to grade the rest\n");
    return kInterrupted;
  }
  int notGraded = 0, denied = 0;
  for (const std::unique_ptr<GradedContestant>& graded : done) {
    notGraded += graded->notGraded;
    denied += graded->deniedOutputs;
  }
  std::string summary = "== totals\n" + TotalsSheet(sheet) + "== problems\n";
  if (sheet.problems.empty()) summary += "  none\n";
  for (const std::string& p : sheet.problems) summary += "  " + p + "\n";
  summary += "runs not graded: " + std::to_string(notGraded) +
             "; outputs graded absent as links or no regular files: " + std::to_string(denied) +
             "\nresults: " + places.results + "\n";
  host.WriteOutput(summary);
  return notGraded == 0 ? kEveryRunGraded : kSomeRunNotGraded;
}

}  // namespace

int RunContest(ContestHost& host, const std::vector<std::string>& arguments) {
  Options options;
  const std::string bad = ParseOptions(arguments, &options);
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
  const std::string identity = ContestIdentity(host, plan, places.contest);
  std::vector<GradedContestant> logged;
  CheckResults(host, options, places, identity, &plan, &logged);
  if (!plan.faults.empty()) {
    ReportFaults(host, plan.faults);
    return kCannotGrade;
  }
  if (!MakeResults(host, places, identity)) return kCannotGrade;

  Slots done(plan.contestants.size());
  for (size_t i = 0; i < done.size(); ++i) {
    for (GradedContestant& g : logged) {
      if (g.result.name == plan.contestants[i].name) {
        done[i] = std::make_unique<GradedContestant>(std::move(g));
        break;
      }
    }
  }
  bool logFailed = false;
  GradeContestants(host, options, places, plan, done, &logFailed);

  const ContestResults sheet = CollectResults(places, host.Separator(), done);
  if (!WriteResults(host, places, identity, done, sheet) || logFailed) {
    host.WriteError(std::string(kMe) + ": cannot write the results in \"" + places.results +
                    "\"\n");
    return kCannotGrade;
  }
  return Summarize(host, places, done, sheet);
}

}  // namespace ruv::contest
