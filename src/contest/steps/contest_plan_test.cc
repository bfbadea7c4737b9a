/*
 * Tests how a contest is planned and how names are judged. The planning tests lay out a contest on
 * a fake host, plan it once and compare what was found, refused or merely noted with the exact
 * text a user would read, so a reworded message or a changed order fails here too. The name tests
 * run tables or single strings through the helpers with no host at all.
 */
#include "contest/steps/contest_plan.h"

#include <gtest/gtest.h>

#include "support/fake_contest_host.h"

namespace ruv::contest {
namespace {

using testing::FakeContestHost;

// The paths put on the host spell this directory out, so a change here must be made in them too.
const char kContest[] = "/c";

// A missing reference is a fault, so a test that expects no faults calls this first.
void PutReferences(FakeContestHost& host) {
  for (int t = 0; t < kTestCount; ++t) {
    host.PutFile("/c/reference/" + std::to_string(t) + ".OUT", std::to_string(t) + "\r\n");
  }
}

TEST(ContestPlan, FindsNamesAsTheGraderDoesAndOrdersContestantsAsWindowsLists) {
  FakeContestHost host;
  // The directory and this file differ from the names looked for only in case; the plan must give
  // the path as it is on the disk.
  host.PutFile("/c/Reference/0.out", "0");  // no "reference" as spelled
  // An empty reference still counts as present: the one fault expected below is about a
  // contestant's name.
  for (int t = 1; t < kTestCount; ++t)
    host.PutFile("/c/Reference/" + std::to_string(t) + ".OUT", "");
  // Neither this nor the next is "0.out" as spelled, so byte order decides: 'O' (0x4F) comes
  // before 'o' (0x6F), and 0.OUT is taken.
  host.PutFile("/c/CONTESTANTS/bob/0.OUT", "");
  host.PutFile("/c/CONTESTANTS/bob/0.oUT", "");  // after 0.OUT in byte order
  host.PutFile("/c/CONTESTANTS/bob/1.out", "");
  host.PutFile("/c/CONTESTANTS/bob/1.OUT", "");  // 1.out is there as spelled
  host.PutFile("/c/CONTESTANTS/Ann/notes.txt", "");
  host.PutFile("/c/CONTESTANTS/ann/9.out", "");
  host.PutFile("/c/CONTESTANTS/Zoe/3.out", "");
  // Its outputs are in order but its name is not, so it becomes a fault and is left out of the
  // four contestants below.
  host.PutFile("/c/CONTESTANTS/_x/3.out", "");

  const ContestPlan plan = PlanContest(host, kContest);
  EXPECT_EQ(plan.references[0], "/c/Reference/0.out");
  // Letters compared as capitals, then as they are: "Ann" before "ann";
  // '_' after the capitals, as Windows lists it.
  ASSERT_EQ(plan.contestants.size(), 4u);
  // Plain byte order would put "Zoe" before "ann" and "bob".
  EXPECT_EQ(plan.contestants[0].name, "Ann");
  EXPECT_EQ(plan.contestants[1].name, "ann");
  EXPECT_EQ(plan.contestants[2].name, "bob");
  EXPECT_EQ(plan.contestants[3].name, "Zoe");
  const PlannedContestant& bob = plan.contestants[2];
  EXPECT_EQ(bob.outputs[0].name, "0.OUT");
  EXPECT_EQ(bob.outputs[1].name, "1.out");
  // A file that loses to a better match for its test is listed as ignored, not dropped silently.
  EXPECT_EQ(bob.ignored, (std::vector<std::string>{"0.oUT", "1.OUT"}));
  EXPECT_EQ(plan.faults, std::vector<std::string>{
                             "contestant \"_x\": not a name the grader can be given (letters, "
                             "digits, '.', '_' and '-', beginning with a letter or a digit, at "
                             "most 125 characters)"});
}

TEST(ContestPlan, AContestantWithNoOutputsIsPlannedNotRefused) {
  FakeContestHost host;
  PutReferences(host);
  host.PutFile("/c/contestants/Zed/PUNCTAJ.TXT", "100\r\n");
  const ContestPlan plan = PlanContest(host, kContest);
  EXPECT_TRUE(plan.faults.empty());
  ASSERT_EQ(plan.contestants.size(), 1u);
  EXPECT_FALSE(plan.contestants[0].HasOutputs());
  EXPECT_EQ(plan.contestants[0].ignored, std::vector<std::string>{"PUNCTAJ.TXT"});
}

TEST(ContestPlan, NamesEveryFaultAtOnce) {
  FakeContestHost host;
  host.PutDirectory("/c/reference");
  // Something does stand under this name, so the fault must say "not a regular file", not
  // "missing".
  host.PutDirectory("/c/reference/4.OUT");
  host.PutLink("/c/reference/5.OUT", "/elsewhere/5.OUT");
  host.PutFile("/elsewhere/5.OUT", "5");  // a link to a file serves
  host.PutFile("/c/contestants/a b/0.out", "");
  // A plain file among the contestants is a fault, unlike a hidden one, which is only skipped with
  // a note.
  host.PutFile("/c/contestants/notes", "");
  host.PutFile("/c/contestants/new\nline/0.out", "");
  const ContestPlan plan = PlanContest(host, kContest);
  std::vector<std::string> expected;
  for (int t = 0; t < kTestCount; ++t) {
    if (t == 5) continue;
    expected.push_back("reference " + std::to_string(t) +
                       ".OUT: " + (t == 4 ? "not a regular file" : "missing"));
  }
  const std::string bad =
      ": not a name the grader can be given (letters, digits, '.', '_' and '-', beginning with "
      "a letter or a digit, at most 125 characters)";
  // The lists are compared in order: references by test number, then this name ahead of "a b". Its
  // newline is shown as '?', which keeps the fault on one line.
  expected.push_back("contestant \"new?line\"" + bad);
  expected.push_back("contestant \"a b\"" + bad);
  expected.push_back("contestant \"notes\": not a directory");
  EXPECT_EQ(plan.faults, expected);
}

// The last two cases hold the length limit from both sides: 125 characters pass, 126 do not.
TEST(ContestPlan, GradableNames) {
  const struct {
    std::string name;
    bool gradable;
  } cases[] = {
      {"A12", true},
      {"dan.v-1", true},
      {"0_x", true},
      {"", false},
      {".hidden", false},
      {"-x", false},
      {"Ion Popescu", false},
      {"Ion,Pop", false},
      {"\xc8\x98tefan", false},
      {std::string(125, 'M'), true},
      {std::string(126, 'L'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsGradableName(c.name), c.gradable) << c.name;
}

// A device's name counts in either case and only as the whole part before the extension: "Aux.txt"
// is refused, while "COM10", "CONSOLE" and "a.con" are held.
TEST(ContestPlan, NamesAWindowsDiskCannotHold) {
  const struct {
    const char* name;
    bool held;
  } cases[] = {{"NUL", false},     {"con", false},    {"COM1", false}, {"lpt9", false},
               {"Aux.txt", false}, {"ana.", false},   {"ana ", false}, {"COM", true},
               {"COM10", true},    {"CONSOLE", true}, {"Nula", true},  {"ana.b", true},
               {"a.con", true}};
  for (const auto& c : cases) EXPECT_EQ(WindowsCannotHold(c.name).empty(), c.held) << c.name;
}

TEST(ContestPlan, ShowsLettersAsTheyAreAndNothingThatHidesText) {
  // A hex escape takes in every hex digit after it, so a letter from a to f placed right after one
  // would change the byte; the 'i' here ends it.
  EXPECT_EQ(ShownName("Mih\xC4\x83il\xC4\x83"), "Mih\xC4\x83il\xC4\x83");
  EXPECT_EQ(ShownName("\xC8\x98tefan"), "\xC8\x98tefan");
  EXPECT_EQ(ShownName("a\tb\x7f"), "a?b?");
  EXPECT_EQ(ShownName("\xE3"), "?");                // a byte of code page 1250
  // Each byte of a refused letter gets its own '?', so this three-byte one gives three.
  EXPECT_EQ(ShownName("x\xE2\x80\xAEy"), "x???y");  // a turn to right-to-left
  // These two bytes are well-formed UTF-8, so it is the check for control characters that must
  // catch them.
  EXPECT_EQ(ShownName("\xC2\x85"), "??");           // a control of Latin-1
}

TEST(ContestPlan, SkipsHiddenEntriesAndNotesNamesWindowsCannotHold) {
  FakeContestHost host;
  PutReferences(host);
  host.PutFile("/c/contestants/.DS_Store", "");
  // As a contestant's name this would be refused for its leading '.', so hidden entries must be
  // skipped before names are judged.
  host.PutDirectory("/c/contestants/.git");
  host.PutFile("/c/contestants/Ana/0.out", "");
  host.PutFile("/c/contestants/ana/0.out", "");
  host.PutFile("/c/contestants/con/0.out", "");
  const ContestPlan plan = PlanContest(host, kContest);
  EXPECT_TRUE(plan.faults.empty());
  // Names that trouble only Windows stay in the plan: Ana, ana and con are all graded.
  ASSERT_EQ(plan.contestants.size(), 3u);
  EXPECT_EQ(plan.notes, (std::vector<std::string>{
                            "contestants/.DS_Store: skipped, a hidden entry",
                            "contestants/.git: skipped, a hidden entry",
                            "contestants \"Ana\" and \"ana\": names equal but for case, which "
                            "Windows holds as one: the results cannot be unpacked on Windows",
                            "contestant \"con\": a name that Windows keeps for a device: the "
                            "results cannot be unpacked on Windows"}));
}

}  // namespace
}  // namespace ruv::contest
