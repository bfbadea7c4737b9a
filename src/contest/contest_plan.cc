// Checks a whole contest before its first run and plans what each run gets.
#include "contest/contest_plan.h"

#include <algorithm>

#include "platform/name_rule.h"

namespace ruv::contest {
namespace {

// Completes a fault line after the contestant's shown name, both for a name with a line end and
// for one that IsGradableName refuses. It spells out that function's rule, so the two must change
// together.
const char kBadName[] =
    "not a name the grader can be given (letters, digits, '.', '_' and '-', beginning with a "
    "letter or a digit, at most 125 characters)";

bool IsAlphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Only ASCII letters change; other bytes stay as they are, so the order built on this does not
// depend on the locale.
std::string Upper(const std::string& s) {
  std::string u = s;
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return u;
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory + "/" + name;
}

// The entry of the contest named as a directory is, followed if a link.
std::string FindDirectory(ContestHost& host, const std::string& contest,
                          const std::vector<DirectoryEntry>& entries, const std::string& name,
                          bool* found) {
  // The path returned carries the entry's real spelling, and it is given even when the entry is no
  // directory, so callers must go by found and not by an empty path.
  const DirectoryEntry* entry = FindEntry(entries, name);
  *found =
      entry != nullptr && host.KindOf(Join(contest, entry->name), true) == EntryKind::Directory;
  return entry != nullptr ? Join(contest, entry->name) : std::string();
}

}  // namespace

bool PlannedContestant::HasOutputs() const {
  return std::any_of(std::begin(outputs), std::end(outputs),
                     [](const PlannedOutput& o) { return !o.name.empty(); });
}

const DirectoryEntry* FindEntry(const std::vector<DirectoryEntry>& entries,
                                const std::string& name) {
  // The result points into entries, so it holds only while that vector lives unchanged.
  const DirectoryEntry* best = nullptr;
  for (const DirectoryEntry& entry : entries) {
    // An exact spelling wins wherever it stands in the list; a match that differs in case is only
    // kept as a candidate until the loop ends.
    if (entry.name == name) return &entry;
    if (SameNameIgnoringCase(entry.name.c_str(), name.c_str()) &&
        (best == nullptr || PrefersName(entry.name.c_str(), best->name.c_str()))) {
      best = &entry;
    }
  }
  return best;
}

bool IsGradableName(const std::string& name) {
  // The empty test must come before name[0] is looked at. Asking for a letter or digit first also
  // rules out "." and ".." and names that would read as an option.
  if (name.empty() || name.size() > 125 || !IsAlphanumeric(name[0])) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return IsAlphanumeric(c) || c == '.' || c == '_' || c == '-'; });
}

std::string ShownName(const std::string& name) {
  std::string shown = name;
  for (char& c : shown) {
    if (c < ' ' || c > '~') c = '?';
  }
  return shown;
}

bool ComesBefore(const std::string& a, const std::string& b) {
  const std::string ua = Upper(a), ub = Upper(b);
  // "ann" comes before "Bob", since ANN < BOB; "Bob" and "bob" tie as capitals, and the bytes then
  // put "Bob" first. Only identical names compare equal, so the order is total.
  return ua != ub ? ua < ub : a < b;
}

ContestPlan PlanContest(ContestHost& host, const std::string& contest) {
  ContestPlan plan;
  // A contest that cannot be listed counts as empty, and so ends in both faults below.
  const std::vector<DirectoryEntry> top =
      host.ListDirectory(contest).value_or(std::vector<DirectoryEntry>{});
  bool haveReference = false, haveContestants = false;
  plan.referenceDirectory = FindDirectory(host, contest, top, "reference", &haveReference);
  const std::string contestants =
      FindDirectory(host, contest, top, "contestants", &haveContestants);
  if (!haveReference) plan.faults.push_back("no reference directory");
  if (!haveContestants) plan.faults.push_back("no contestants directory");

  if (haveReference) {
    const auto entries = host.ListDirectory(plan.referenceDirectory);
    for (int t = 0; t < kTestCount; ++t) {
      const std::string name = std::to_string(t) + ".OUT";
      // When the directory cannot be listed, every test is reported missing. The name matches in
      // any case, so "3.out" serves as "3.OUT".
      const DirectoryEntry* entry = entries ? FindEntry(*entries, name) : nullptr;
      if (entry == nullptr) {
        // Links are followed here, unlike for contestants: a reference may be a link to a regular
        // file.
        plan.faults.push_back("reference " + name + ": missing");
      } else if (host.KindOf(Join(plan.referenceDirectory, entry->name), true) !=
                 EntryKind::Regular) {
        plan.faults.push_back("reference " + name + ": not a regular file");
      } else {
        plan.references[t] = Join(plan.referenceDirectory, entry->name);
      }
    }
  }
  if (!haveContestants) return plan;

  std::vector<DirectoryEntry> entries =
      host.ListDirectory(contestants).value_or(std::vector<DirectoryEntry>{});
  // A name with a line end is named before the others, as it is listed.
  std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    return (a.name[0] == '.') != (b.name[0] == '.') ? b.name[0] == '.' : a.name < b.name;
  });
  std::vector<DirectoryEntry> all;
  for (const DirectoryEntry& entry : entries) {
    if (entry.name.find('\n') != std::string::npos) {
      plan.faults.push_back("contestant \"" + ShownName(entry.name) + "\": " + kBadName);
    } else {
      all.push_back(entry);
    }
  }
  // Entries that are no directories count here too, so a lone stray file gives "not a directory"
  // below and not this fault.
  if (all.empty()) plan.faults.push_back("no contestants");
  std::sort(all.begin(), all.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    return ComesBefore(a.name, b.name);
  });
  // A contestant's directory is one of its own: a link to a directory (the
  // reference directory, another contestant, a place outside the contest)
  // is never followed.
  std::vector<bool> isDirectory;
  for (const DirectoryEntry& entry : all) {
    const std::string directory = Join(contestants, entry.name);
    // One element is pushed for each entry of all before any continue, because the last loop looks
    // both up by the same index.
    isDirectory.push_back(entry.kind != EntryKind::Link &&
                          host.KindOf(directory, true) == EntryKind::Directory);
    if (!isDirectory.back()) continue;
    if (!IsGradableName(entry.name)) {
      plan.faults.push_back("contestant \"" + ShownName(entry.name) + "\": " + kBadName);
      continue;
    }
    PlannedContestant planned;
    planned.name = entry.name;
    planned.directory = directory;
    const std::optional<std::vector<DirectoryEntry>> listed = host.ListDirectory(directory);
    // An empty listing is no fault: that contestant is planned with no outputs.
    if (!listed) {
      // Never graded as a contestant without outputs.
      plan.faults.push_back("contestant \"" + ShownName(entry.name) + "\": cannot be read");
      continue;
    }
    const std::vector<DirectoryEntry>& files = *listed;
    std::vector<bool> used(files.size(), false);
    for (int t = 0; t < kTestCount; ++t) {
      const DirectoryEntry* output = FindEntry(files, std::to_string(t) + ".out");
      if (output == nullptr) continue;
      // The kind is recorded as listed and not judged here, so a link or a directory named "3.out"
      // is planned as the output of test 3.
      planned.outputs[t] = {output->name, output->kind};
      // The pointer leads into files, so the difference is its index. With both "3.out" and
      // "3.OUT" present, the first is taken and the second ends up in ignored.
      used[static_cast<size_t>(output - files.data())] = true;
    }
    for (size_t i = 0; i < files.size(); ++i) {
      if (!used[i]) planned.ignored.push_back(files[i].name);
    }
    std::sort(planned.ignored.begin(), planned.ignored.end());
    plan.contestants.push_back(std::move(planned));
  }
  // A second pass puts these faults after those of the directories.
  for (size_t i = 0; i < all.size(); ++i) {
    if (isDirectory[i]) continue;
    const std::string shown = "contestant \"" + ShownName(all[i].name) + "\": ";
    if (all[i].kind != EntryKind::Link) {
      plan.faults.push_back(shown + "not a directory");
      continue;
    }
    const std::string path = Join(contestants, all[i].name);
    const bool toDirectory = host.KindOf(path, true) == EntryKind::Directory;
    const std::string target = host.LinkTarget(path);
    // An empty target leaves the message at "a symbolic link", with no place named.
    const std::string to = target.empty() ? ""
                           : toDirectory  ? " to the directory \"" + ShownName(target) + "\""
                                          : " to \"" + ShownName(target) + "\"";
    plan.faults.push_back(shown + "a symbolic link" + to +
                          ", never followed (make it a directory of its own)");
  }
  return plan;
}

}  // namespace ruv::contest
