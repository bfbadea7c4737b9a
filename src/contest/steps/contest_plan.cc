// Checks a whole contest before its first run and plans what each run gets.
#include "contest/steps/contest_plan.h"

#include <algorithm>

#include "contest/results/utf8.h"
#include "platform/name_rule.h"

namespace ruv::contest {
namespace {

const char kBadName[] =
    "not a name the grader can be given (letters, digits, '.', '_' and '-', beginning with a "
    "letter or a digit, at most 125 characters)";

bool IsAlphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory + "/" + name;
}

// The entry of the contest named as a directory is, followed if a link.
std::string FindDirectory(ContestHost& host, const std::string& contest,
                          const std::vector<DirectoryEntry>& entries, const std::string& name,
                          bool* found) {
  const DirectoryEntry* entry = FindEntry(entries, name);
  *found =
      entry != nullptr && host.KindOf(Join(contest, entry->name), true) == EntryKind::Directory;
  return entry != nullptr ? Join(contest, entry->name) : std::string();
}

// Names that a Windows disk cannot hold apart or at all: on Windows two
// contestants would share one results folder, a fault; on Linux the
// results are right but cannot be unpacked on Windows, a note.
void CheckWindowsNames(ContestHost& host, ContestPlan* plan) {
  const bool windows = host.Separator() == '\\';
  auto tell = [&](const std::string& what) {
    if (windows) {
      plan->faults.push_back(what);
    } else {
      plan->notes.push_back(what + ": the results cannot be unpacked on Windows");
    }
  };
  const std::vector<PlannedContestant>& all = plan->contestants;
  for (size_t i = 0; i < all.size(); ++i) {
    // On Windows the check refused these before.
    const std::string why = windows ? "" : WindowsCannotHold(all[i].name);
    if (!why.empty()) tell("contestant \"" + all[i].name + "\": " + why);
    // In the plan's order, names equal but for case stand side by side.
    if (i > 0 && Upper(all[i].name) == Upper(all[i - 1].name)) {
      tell("contestants \"" + all[i - 1].name + "\" and \"" + all[i].name +
           "\": names equal but for case, " +
           (windows ? "which would share one results folder" : "which Windows holds as one"));
    }
  }
}

// Each test's reference in the plan's reference directory, found the way
// the grader finds its own files; a fault for each missing or no regular
// file (a link to one is followed).
void PlanReferences(ContestHost& host, ContestPlan* plan) {
  const auto entries = host.ListDirectory(plan->referenceDirectory);
  for (int t = 0; t < kTestCount; ++t) {
    const std::string name = std::to_string(t) + ".OUT";
    const DirectoryEntry* entry = entries ? FindEntry(*entries, name) : nullptr;
    if (entry == nullptr) {
      plan->faults.push_back("reference " + name + ": missing");
    } else if (host.KindOf(Join(plan->referenceDirectory, entry->name), true) !=
               EntryKind::Regular) {
      plan->faults.push_back("reference " + name + ": not a regular file");
    } else {
      plan->references[t] = Join(plan->referenceDirectory, entry->name);
    }
  }
}

// The entries of the contestants directory that may be contestants, in
// grading order: a name with a line end is refused, a hidden entry noted
// and skipped.
std::vector<DirectoryEntry> ContestantEntries(ContestHost& host, const std::string& contestants,
                                              ContestPlan* plan) {
  std::vector<DirectoryEntry> entries =
      host.ListDirectory(contestants).value_or(std::vector<DirectoryEntry>{});
  // A name with a line end is named before the others, as it is listed.
  std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    return (a.name[0] == '.') != (b.name[0] == '.') ? b.name[0] == '.' : a.name < b.name;
  });
  std::vector<DirectoryEntry> all;
  for (const DirectoryEntry& entry : entries) {
    if (entry.name.find('\n') != std::string::npos) {
      plan->faults.push_back("contestant \"" + ShownName(entry.name) + "\": " + kBadName);
    } else if (entry.name[0] == '.') {
      // A copied folder's .DS_Store, a .git: no contestant, and no fault.
      plan->notes.push_back("contestants/" + ShownName(entry.name) + ": skipped, a hidden entry");
    } else {
      all.push_back(entry);
    }
  }
  if (all.empty()) plan->faults.push_back("no contestants");
  std::sort(all.begin(), all.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    return ComesBefore(a.name, b.name);
  });
  return all;
}

// Each test's output among the files of a contestant's directory, found
// the way the grader finds its own files, and the files that are no output.
void PlanOutputs(ContestHost& host, const std::vector<DirectoryEntry>& files,
                 PlannedContestant* planned) {
  std::vector<bool> used(files.size(), false);
  for (int t = 0; t < kTestCount; ++t) {
    const std::string name = std::to_string(t) + ".out";
    const DirectoryEntry* output = FindEntry(files, name);
    if (output == nullptr) {
      // A link that leads nowhere, which Wine leaves out of the listing
      // but finds by its name: a link all the same.
      if (host.KindOf(Join(planned->directory, name), false) == EntryKind::Link) {
        planned->outputs[t] = {name, EntryKind::Link};
      }
      continue;
    }
    planned->outputs[t] = {output->name, output->kind};
    used[static_cast<size_t>(output - files.data())] = true;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!used[i]) planned->ignored.push_back(files[i].name);
  }
  std::sort(planned->ignored.begin(), planned->ignored.end());
}

// Plans the contestant of an entry of the contestants directory, or
// refuses it for its name, and tells whether it did either. A contestant's
// directory is one of its own: a link to a directory (the reference
// directory, another contestant, a place outside the contest) is never
// followed, and left for RefuseEntry.
bool PlanContestant(ContestHost& host, const std::string& contestants, const DirectoryEntry& entry,
                    bool windows, ContestPlan* plan) {
  const std::string directory = Join(contestants, entry.name);
  // On Windows such a name opens a device, or another entry.
  if (const std::string cannotHold = windows ? WindowsCannotHold(entry.name) : "";
      !cannotHold.empty()) {
    plan->faults.push_back("contestant \"" + ShownName(entry.name) + "\": " + cannotHold);
    return true;
  }
  if (entry.kind == EntryKind::Link || host.KindOf(directory, true) != EntryKind::Directory) {
    return false;
  }
  if (!IsGradableName(entry.name)) {
    plan->faults.push_back("contestant \"" + ShownName(entry.name) + "\": " + kBadName);
    return true;
  }
  PlannedContestant planned;
  planned.name = entry.name;
  planned.directory = directory;
  const std::optional<std::vector<DirectoryEntry>> listed = host.ListDirectory(directory);
  if (!listed) {
    // Never graded as a contestant without outputs.
    plan->faults.push_back("contestant \"" + ShownName(entry.name) + "\": cannot be read");
    return true;
  }
  PlanOutputs(host, *listed, &planned);
  plan->contestants.push_back(std::move(planned));
  return true;
}

// The fault of an entry of the contestants directory that is no directory
// of its own: a file, or a symbolic link, never followed.
void RefuseEntry(ContestHost& host, const std::string& contestants, const DirectoryEntry& entry,
                 ContestPlan* plan) {
  const std::string shown = "contestant \"" + ShownName(entry.name) + "\": ";
  if (entry.kind != EntryKind::Link) {
    plan->faults.push_back(shown + "not a directory");
    return;
  }
  const std::string path = Join(contestants, entry.name);
  const bool toDirectory = host.KindOf(path, true) == EntryKind::Directory;
  const std::string target = host.LinkTarget(path);
  const std::string to = target.empty() ? ""
                         : toDirectory  ? " to the directory \"" + ShownName(target) + "\""
                                        : " to \"" + ShownName(target) + "\"";
  plan->faults.push_back(shown + "a symbolic link" + to +
                         ", never followed (make it a directory of its own)");
}

}  // namespace

bool PlannedContestant::HasOutputs() const {
  return std::any_of(std::begin(outputs), std::end(outputs),
                     [](const PlannedOutput& o) { return !o.name.empty(); });
}

const DirectoryEntry* FindEntry(const std::vector<DirectoryEntry>& entries,
                                const std::string& name) {
  const DirectoryEntry* best = nullptr;
  for (const DirectoryEntry& entry : entries) {
    if (entry.name == name) return &entry;
    if (SameNameIgnoringCase(entry.name.c_str(), name.c_str()) &&
        (best == nullptr || PrefersName(entry.name.c_str(), best->name.c_str()))) {
      best = &entry;
    }
  }
  return best;
}

bool IsGradableName(const std::string& name) {
  if (name.empty() || name.size() > 125 || !IsAlphanumeric(name[0])) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return IsAlphanumeric(c) || c == '.' || c == '_' || c == '-'; });
}

std::string ShownName(const std::string& name) {
  std::string shown;
  for (size_t at = 0; at < name.size();) {
    size_t next = at;
    unsigned long c = 0;
    const bool whole = Utf8Length(name, at) != 0 && NextCodePoint(name, &next, &c);
    const bool shows = whole && (c < 0x80 ? c >= ' ' && c <= '~'
                                          : c >= 0xA0 && !(c >= 0x200B && c <= 0x200F) &&
                                                !(c >= 0x2028 && c <= 0x202E) &&
                                                !(c >= 0x2066 && c <= 0x2069) && c != 0xFEFF);
    if (shows) {
      shown.append(name, at, next - at);
      at = next;
    } else {
      shown += '?';
      ++at;
    }
  }
  return shown;
}

std::string WindowsCannotHold(const std::string& name) {
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    return "a name ending in '" + name.substr(name.size() - 1) + "', which Windows cuts off";
  }
  const std::string stem = Upper(name.substr(0, name.find('.')));
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  bool device = std::find(std::begin(kDevices), std::end(kDevices), stem) != std::end(kDevices);
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
      stem[3] >= '0' && stem[3] <= '9') {
    device = true;
  }
  return device ? "a name that Windows keeps for a device" : "";
}

ContestPlan PlanContest(ContestHost& host, const std::string& contest) {
  ContestPlan plan;
  const std::vector<DirectoryEntry> top =
      host.ListDirectory(contest).value_or(std::vector<DirectoryEntry>{});
  bool haveReference = false, haveContestants = false;
  plan.referenceDirectory = FindDirectory(host, contest, top, "reference", &haveReference);
  const std::string contestants =
      FindDirectory(host, contest, top, "contestants", &haveContestants);
  if (!haveReference) plan.faults.push_back("no reference directory");
  if (!haveContestants) plan.faults.push_back("no contestants directory");
  if (haveReference) PlanReferences(host, &plan);
  if (!haveContestants) return plan;

  const std::vector<DirectoryEntry> all = ContestantEntries(host, contestants, &plan);
  const bool windows = host.Separator() == '\\';
  // Whether each entry is dealt with in this first pass: a directory of its
  // own (planned, or refused for its name or as unread), or a name that
  // Windows cannot hold (refused). Every other is named after them.
  std::vector<bool> handled;
  for (const DirectoryEntry& entry : all) {
    handled.push_back(PlanContestant(host, contestants, entry, windows, &plan));
  }
  for (size_t i = 0; i < all.size(); ++i) {
    if (!handled[i]) RefuseEntry(host, contestants, all[i], &plan);
  }
  CheckWindowsNames(host, &plan);
  return plan;
}

}  // namespace ruv::contest
