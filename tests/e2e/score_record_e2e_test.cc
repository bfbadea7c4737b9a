// The score file's record under failing disks, killed runs and files the
// contestant controls, through the built grader: system-call failures made
// by strace's fault injection, a full disk on a small tmpfs (as the
// superuser only), and leases and kernel files on this machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "e2e/grader_runs.h"

namespace ruv::testing {
namespace {

bool HaveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// Words that run the grader under strace, with the given faults injected.
std::vector<std::string> Injecting(std::initializer_list<std::string> faults) {
  std::vector<std::string> words = {"strace", "-f", "-o", "/dev/null"};
  for (const std::string& f : faults) words.insert(words.end(), {"-e", "inject=" + f});
  return words;
}

const std::string Correct3 = Correct("Ion", 3, 5);

// A sync or a lookup that fails is reported, and the score file keeps no
// line of the run: grading the test again counts its points once.
TEST(E2eRecord, AFailedSyncOrLookupLeavesNoLineAndReportsTheFailure) {
  if (OnWindows()) GTEST_SKIP() << "strace injects faults into Linux processes";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const Files answered = {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}};
  struct Case {
    const char* what;
    Files before;
    std::string fault;
    int status;
    std::string out;
  };
  const Files existing = With(answered, "PUNCTAJ.TXT", "15\r\n");
  // A regular file that cannot be synced because its file system went
  // read-only under the write (EROFS) has lost the line.
  const Case cases[] = {
      {"read-only file system at the sync", existing, "fdatasync:error=EROFS", 5,
       Correct3 + Report(5, CorrectScoreCloseSite)},
      {"read-only file system at the sync of a new file", answered, "fdatasync:error=EROFS", 5,
       Correct3 + Report(5, CorrectScoreCloseSite)},
      {"failing device at the sync", existing, "fdatasync:error=EIO", 31,
       Correct3 + Report(31, CorrectScoreCloseSite)},
      // A full disk reads the same wherever it is found.
      {"full disk at the sync", existing, "fdatasync:error=ENOSPC", 101,
       Correct3 + Report(101, CorrectScoreCloseSite)},
      {"quota at the sync", existing, "fdatasync:error=EDQUOT", 101,
       Correct3 + Report(101, CorrectScoreCloseSite)},
      {"failing directory while the answer is looked up ignoring case",
       {{"3.OUT", "4\r\n"}, {"RUV.OUT", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}},
       "getdents64:error=EIO",
       31,
       Report(31, ContestantOpenSite)},
      {"no memory while the answer is looked up ignoring case",
       {{"3.OUT", "4\r\n"}, {"RUV.OUT", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}},
       "getdents64:error=ENOMEM",
       8,
       Report(8, ContestantOpenSite)},
      {"failing directory while the score file is looked up", answered, "getdents64:error=EIO", 31,
       Report(31, ScoreOpenSite)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.PutAll(c.before);
    const Outcome r = s.Run(RunOptions{.args = {"3", "Ion"}, .wrapper = Injecting({c.fault})});
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, c.out);
    Files after = s.Contents();
    // A score file the run created stays, empty.
    if (c.before.count("PUNCTAJ.TXT") == 0 && after.count("PUNCTAJ.TXT") != 0) {
      EXPECT_EQ(after["PUNCTAJ.TXT"], "");
      after.erase("PUNCTAJ.TXT");
    }
    EXPECT_EQ(after, c.before);
  }
}

// A close that fails after the line was synced has lost nothing of it,
// whether the score file was there or the run made it.
TEST(E2eRecord, AFailedCloseAfterTheSyncKeepsTheLineAndGrades) {
  if (OnWindows()) GTEST_SKIP() << "strace injects faults into Linux processes";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  for (const char* before : {"15\r\n", ""}) {
    SCOPED_TRACE(*before ? "an existing score file" : "a score file made by the run");
    Scratch s;
    s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}});
    if (*before) s.Put("PUNCTAJ.TXT", before);
    // Only the calls on the score file: the loader's own closes must pass.
    std::vector<std::string> wrapper = Injecting({"close:error=EIO"});
    wrapper.insert(wrapper.begin() + 1, {"-P", (s.work() / "PUNCTAJ.TXT").string()});
    const Outcome r = s.Run(RunOptions{.args = {"3", "Ion"}, .wrapper = wrapper});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, Correct3);
    EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), std::string(before) + "5\r\n");
  }
}

// A lock or a sync that a signal interrupts once is taken again, and the
// run ends as if nothing had happened: the call that then succeeds ends the
// retrying, whatever errno still says.
TEST(E2eRecord, ALockOrSyncInterruptedOnceIsTakenAgain) {
  if (OnWindows()) GTEST_SKIP() << "strace injects faults into Linux processes";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const struct {
    const char* what;
    bool existing;
    const char* fault;
    bool onScoreFileOnly;  // the standard handles' fcntl calls come first
  } cases[] = {
      {"the lock", true, "fcntl:error=EINTR:when=1", true},
      {"the line's sync", true, "fdatasync:error=EINTR:when=1", false},
      {"the new score file's directory sync", false, "fsync:error=EINTR:when=1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}});
    if (c.existing) s.Put("PUNCTAJ.TXT", "15\r\n");
    // A grader that retries for ever is ended by its processor time once
    // the deadline has ended strace: the test fails, and ends.
    std::vector<std::string> wrapper = Injecting({c.fault});
    if (c.onScoreFileOnly) {
      wrapper.insert(wrapper.begin() + 1, {"-P", (s.work() / "PUNCTAJ.TXT").string()});
    }
    const Outcome r = s.Run(RunOptions{.args = {"3", "Ion"},
                                       .limit = Limit{RLIMIT_CPU, 2},
                                       .wrapper = wrapper,
                                       .deadline = std::chrono::seconds(10)});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, Correct3);
    EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), std::string(c.existing ? "15\r\n" : "") + "5\r\n");
  }
}

// A lease on the answer, as Samba's oplocks and NFS delegations take, or an
// answer that is a file of the kernel's own: no answer of the contestant's.
TEST(E2eRecord, AnAnswerUnderALeaseOrOnAKernelFileSystemIsAbsent) {
  if (OnWindows()) GTEST_SKIP() << "leases and kernel file systems are Linux's";
  const std::string absentScore = "15\r\n0\r\n";
  {
    SCOPED_TRACE("a write lease held by another process");
    Scratch s;
    s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}});
    // The grader's open starts to break the lease, which tells the holder
    // by SIGIO: ignored here, as the lease is let go after the run.
    struct sigaction ignore = {};
    struct sigaction saved = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGIO, &ignore, &saved);
    const int fd = ::open((s.work() / "ruv.out").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
      ::close(fd);
      GTEST_SKIP() << "no lease can be taken here: " << std::strerror(errno);
    }
    const Outcome r = s.Run({"3", "Ion"});
    ::close(fd);
    ::sigaction(SIGIO, &saved, nullptr);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, Absent);
    EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), absentScore);
  }
  for (const char* kernelFile : {"/proc/self/stat", "/proc/self/mem", "/proc/self/clear_refs",
                                 "/sys/kernel/mm/transparent_hugepage/enabled"}) {
    SCOPED_TRACE(kernelFile);
    if (::access(kernelFile, F_OK) != 0) continue;
    Scratch s;
    s.PutAll({{"3.OUT", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}});
    fs::create_symlink(kernelFile, s.work() / "ruv.out");
    const Outcome r = s.Run({"3", "Ion"});
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, Absent);
    EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), absentScore);
  }
}

// A score file that is the reference, or a symbolic link to anything, is
// refused with 5 at its own check, and nothing is written anywhere.
TEST(E2eRecord, AScoreFileThatIsTheReferenceOrALinkIsRefused) {
  if (OnWindows()) GTEST_SKIP() << "Wine shows links as the files they lead to";
  struct Case {
    const char* what;
    void (*make)(const fs::path& work);
  };
  const Case cases[] = {
      {"a hard link to the reference",
       [](const fs::path& w) { fs::create_hard_link(w / "3.OUT", w / "PUNCTAJ.TXT"); }},
      {"a symbolic link to another file",
       [](const fs::path& w) { fs::create_symlink("other.txt", w / "PUNCTAJ.TXT"); }},
      {"a symbolic link to the verdict's own output",
       [](const fs::path& w) { fs::create_symlink("/dev/stdout", w / "PUNCTAJ.TXT"); }},
      {"a symbolic link that leads nowhere",
       [](const fs::path& w) { fs::create_symlink("nowhere.txt", w / "PUNCTAJ.TXT"); }},
      {"a symbolic link to itself",
       [](const fs::path& w) { fs::create_symlink("PUNCTAJ.TXT", w / "PUNCTAJ.TXT"); }},
      {"a symbolic link through a file",
       [](const fs::path& w) { fs::create_symlink("other.txt/x", w / "PUNCTAJ.TXT"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.PutAll({{"3.OUT", "4\r\n" + Mark}, {"ruv.out", "4\r\n"}, {"other.txt", "15\r\n" + Mark}});
    c.make(s.work());
    const Outcome r = s.Run({"3", "Ion"});
    EXPECT_EQ(r.status, 5) << r;
    EXPECT_EQ(r.out, Report(5, ScoreOpenSite));
    // Not through the links: the one to /dev/stdout would read this
    // process's own output.
    EXPECT_EQ(ReadBytes(s.work() / "3.OUT"), "4\r\n" + Mark);
    EXPECT_EQ(ReadBytes(s.work() / "other.txt"), "15\r\n" + Mark);
    EXPECT_FALSE(fs::exists(s.work() / "nowhere.txt"));
  }
}

// A new score file takes one handle only while it is made: the run needs
// the standard three, the reference, the score file and the answer.
TEST(E2eRecord, ANewScoreFileNeedsNoHandleMoreThanAnExistingOne) {
  if (OnWindows()) GTEST_SKIP() << "a descriptor limit starves Wine itself, not the grader";
  Scratch s;
  s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}});
  const Outcome r = s.Run(RunOptions{.args = {"3", "Ion"}, .limit = Limit{RLIMIT_NOFILE, 6}});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, Correct3);
  EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), "5\r\n");
}

// A umask that takes every write bit still makes a score file that the
// next run may append to.
TEST(E2eRecord, AScoreFileMadeUnderAUmaskWithoutWriteBitsTakesTheNextLine) {
  if (OnWindows()) GTEST_SKIP() << "a umask is set on Linux processes only";
  Scratch s;
  s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}});
  const RunOptions run = {.args = {"3", "Ion"},
                          .wrapper = {"sh", "-c", "umask 0222 && exec \"$@\"", "sh"}};
  for (int i = 0; i < 2; ++i) {
    const Outcome r = s.Run(run);
    EXPECT_EQ(r.status, 0) << r;
  }
  EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), "5\r\n5\r\n");
}

// A tmpfs of three pages mounted in the scratch area: one for each file.
class FullDisk {
 public:
  explicit FullDisk(const fs::path& at, const char* options = "size=12k") : at_(at) {
    fs::create_directories(at);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options) == 0;
  }
  ~FullDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// A line that does not fit the disk is not written at all, even when the
// run is ended by a signal at the write: where the file system cannot
// reserve the line's bytes, the part that fitted is cut off again before
// any signal that may be caught can end the run.
TEST(E2eRecord, ALineThatDoesNotFitTheDiskLeavesNoPartEvenWhenTheRunIsKilled) {
  if (OnWindows()) GTEST_SKIP() << "the disk is a Linux tmpfs";
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs the superuser";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  // 1365 lines of 3 bytes: one byte short of a page, the disk's last, so that
  // the first byte of a line fits and the rest does not.
  std::string lines;
  for (int i = 0; i < 1365; ++i) lines += "0\r\n";
  struct Case {
    const char* what;
    std::vector<std::string> faults;
    int status;
    int killedBy;
  };
  const Case cases[] = {
      {"the reserve finds no room", {"write:signal=SIGTERM"}, 101, 0},
      {"a file system that cannot reserve, killed at the write",
       {"fallocate:error=EOPNOTSUPP", "write:signal=SIGTERM"},
       -1,
       SIGTERM},
      {"a file system that cannot reserve, not killed", {"fallocate:error=EOPNOTSUPP"}, 101, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    const FullDisk disk(s.work());
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", lines}});
    // The faults fall on the score file's calls only.
    std::vector<std::string> wrapper = {"strace",    "-f", "-o",
                                        "/dev/null", "-P", (s.work() / "PUNCTAJ.TXT").string()};
    for (const std::string& f : c.faults) wrapper.insert(wrapper.end(), {"-e", "inject=" + f});
    const Outcome r = s.Run(RunOptions{.args = {"3", "Ion"}, .wrapper = wrapper});
    if (c.killedBy == 0) {
      EXPECT_EQ(r.status, c.status) << r;
      EXPECT_EQ(r.out, Correct3 + Report(101, CorrectScoreCloseSite));
    } else {
      // strace ends as its tracee did.
      EXPECT_NE(r.status, 0) << r;
    }
    EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), lines);
  }
}

// A wrapper that takes a record lock on the score file (lockf) and then
// becomes the grader holds a lock that is no other run's: the grader does
// not wait on itself.
TEST(E2eRecord, ALockThisVeryProcessHoldsIsNoOtherRunsToWaitFor) {
  if (OnWindows() || GraderCommand().size() != 1) GTEST_SKIP() << "the Linux grader itself only";
  Scratch s;
  s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}});
  const std::string grader = fs::absolute(GraderCommand().front()).string();
  const std::string work = s.work().string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int out = ::open("/dev/null", O_WRONLY);
    const int fd = ::open((work + "/PUNCTAJ.TXT").c_str(), O_RDWR);
    if (out < 0 || fd < 0 || ::dup2(out, 1) < 0 || ::lockf(fd, F_LOCK, 0) != 0 ||
        ::chdir(work.c_str()) != 0) {
      ::_exit(120);
    }
    ::execl(grader.c_str(), grader.c_str(), "3", "Ion", static_cast<char*>(nullptr));
    ::_exit(121);
  }
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 200 && done == 0; ++i) {
    done = ::waitpid(child, &status, WNOHANG);
    if (done == 0) ::usleep(50 * 1000);
  }
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the grader waited on its own lock";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadBytes(s.work() / "PUNCTAJ.TXT"), "15\r\n5\r\n");
}

// A directory that may be written and searched but not read (mode 0300)
// cannot be listed: the score file is looked for and made as spelled.
TEST(E2eRecord, ADirectoryThatCannotBeListedStillGetsItsScoreFile) {
  if (OnWindows()) GTEST_SKIP() << "directory modes are Linux's";
  if (::geteuid() != 0) GTEST_SKIP() << "the directory is handed to another user by chown";
  Scratch s;
  s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}});
  const fs::path work = s.work();
  ASSERT_EQ(::chown(work.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(work.c_str(), 0300), 0);
  const RunOptions run = {
      .args = {"3", "Ion"},
      .wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"}};
  const Outcome first = s.Run(run);
  const Outcome second = s.Run(run);
  ASSERT_EQ(::chmod(work.c_str(), 0755), 0);
  if (first.status == 126 || first.status == 127) GTEST_SKIP() << "setpriv cannot run: " << first;
  EXPECT_EQ(first.status, 0) << first;
  EXPECT_EQ(first.out, Correct3);
  EXPECT_EQ(second.status, 0) << second;
  EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), "5\r\n5\r\n");
}

// Words that run the grader under strace, the faults falling on the score
// file's calls only.
std::vector<std::string> InjectingOnScore(const Scratch& s,
                                          std::initializer_list<std::string> faults) {
  std::vector<std::string> words = Injecting(faults);
  words.insert(words.begin() + 1, {"-P", (s.work() / "PUNCTAJ.TXT").string()});
  return words;
}

// A score file ending in end-of-file marks whose last block cannot be read,
// or whose seek to that block or to the mark fails: where the line goes is
// not known for certain (after the marks, the next run's cut would drop
// it), so nothing is written and the run ends with the failing call's code.
TEST(E2eRecord, AnAppendPointNotFoundForCertainTakesNoLine) {
  if (OnWindows()) GTEST_SKIP() << "strace injects faults into Linux processes";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const Files before = {
      {"3.OUT", "42\r\n"}, {"ruv.out", "42\r\n"}, {"PUNCTAJ.TXT", "5\r\n\x1a\x1a"}};
  struct Case {
    const char* what;
    std::string fault;
    int status;
  };
  const Case cases[] = {
      {"the read of the last block fails", "read:error=EIO:when=1", 31},
      {"the read of the last block is interrupted", "read:error=EINTR:when=1", 31},
      {"the seek to the last block fails", "lseek:error=EIO:when=2", 31},
      {"the seek to the mark fails", "lseek:error=ESPIPE:when=3", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.PutAll(before);
    const Outcome r =
        s.Run(RunOptions{.args = {"3", "A"}, .wrapper = InjectingOnScore(s, {c.fault})});
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, Report(c.status, ScoreOpenSite));
    EXPECT_EQ(s.Contents(), before);
    // The next run finds the mark and puts its line there.
    const Outcome next = s.Run({"3", "A"});
    EXPECT_EQ(next.status, 0) << next;
    EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), "5\r\n5\r\n");
  }
}

// A run that fails before its line is written leaves a score file that
// ends in marks as it was, byte for byte: the marks are cut only where a
// line then goes.
TEST(E2eRecord, AFailedRunLeavesTheMarksOfTheScoreFile) {
  if (OnWindows()) GTEST_SKIP() << "Wine reports the Linux limits as a general failure";
  const std::string marked = "5\r\n\x1a\x1a";
  struct Case {
    const char* what;
    std::string answer;
    Limit limit;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {"an answer that is no number", "abc\r\n", Limit{RLIMIT_NOFILE, 64}, 106,
       Report(106, ContestantReadSite)},
      {"no handle for the answer", "42\r\n", Limit{RLIMIT_NOFILE, 5}, 4,
       Report(4, ContestantOpenSite)},
      // Room for the bytes of the line over the marks less one.
      {"no room for the line", "42\r\n", Limit{RLIMIT_FSIZE, 5}, 101,
       Correct("A", 3, 5) + Report(101, CorrectScoreCloseSite)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    const Files before = {{"3.OUT", "42\r\n"}, {"ruv.out", c.answer}, {"PUNCTAJ.TXT", marked}};
    s.PutAll(before);
    const Outcome r = s.Run(RunOptions{.args = {"3", "A"}, .limit = c.limit});
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(s.Contents(), before);
  }
}

// A file position is 32 bits wide: a line that would carry the score file
// past the last position that can be named is not written (101), and the
// next run can still find the file's end. A file that ends exactly at that
// position takes its line.
TEST(E2eRecord, ALineThatWouldCarryTheScoreFilePast32BitsIsNotWritten) {
  constexpr off_t Last = 4294967295;  // the last position a 32-bit number names
  struct Case {
    const char* what;
    off_t size;
    int status;
    off_t after;
  };
  const Case cases[] = {
      {"the line ends past the last position", Last - 1, 101, Last - 1},
      {"the line ends at the last position", Last - 3, 0, Last},
      {"the file ends at the last position", Last, 101, Last},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.PutAll({{"3.OUT", "42\r\n"}, {"ruv.out", "42\r\n"}});
    const fs::path score = s.work() / "PUNCTAJ.TXT";
    WriteBytes(score, "");
    ASSERT_EQ(::truncate(score.c_str(), c.size), 0) << std::strerror(errno);
    const Outcome r = s.Run({"3", "A"});
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out,
              Correct("A", 3, 5) + (c.status == 0 ? "" : Report(c.status, CorrectScoreCloseSite)));
    EXPECT_EQ(fs::file_size(score), static_cast<uintmax_t>(c.after));
    if (c.status == 0) {
      const int fd = ::open(score.c_str(), O_RDONLY);
      char tail[3] = {};
      EXPECT_EQ(::pread(fd, tail, 3, Last - 3), 3);
      ::close(fd);
      EXPECT_EQ(std::string(tail, 3), "5\r\n");
    }
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizerTakesFaults = true;
#else
constexpr bool SanitizerTakesFaults = false;
#endif

// Every signal whose default action ends a process (but SIGKILL), each
// sent by another program, as a runner, a terminal, a timer or a limit
// sends it: the real-time ones, the C library's own two (32 and 33), and
// those that a fault of the processor raises too.
std::vector<int> EndSignals() {
  std::vector<int> signals = {SIGINT,  SIGTERM,   SIGHUP, SIGQUIT, SIGALRM, SIGUSR1,   SIGUSR2,
                              SIGPROF, SIGVTALRM, SIGIO,  SIGPWR,  SIGXCPU, SIGSTKFLT, SIGABRT,
                              SIGSEGV, SIGBUS,    SIGILL, SIGTRAP, SIGSYS,  SIGFPE};
  for (int s = 32; s <= SIGRTMAX; s += s < 36 || s > 60 ? 1 : 9) signals.push_back(s);
  return signals;
}

// The signals that end a run, arriving between the score line's write and
// the exit (strace sends them as the call starts): they are held, and the
// line and the exit status agree. Once the line is on the disk, the run
// ends with 0 and the verdict, which standard output (a pipe here) still
// held in its buffer when the signal came, is written out. When the close
// fails and takes the line back, the run ends as the signal ends it.
TEST(E2eRecord, ASignalAfterTheScoreLinesWriteLeavesALineOnlyWithStatus0) {
  if (OnWindows()) GTEST_SKIP() << "strace sends signals to Linux processes";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  struct Case {
    std::string fault;
    int status;  // -1: ended by the signal
    int killedBy;
    bool kept;
  };
  std::vector<Case> cases;
  for (const int signal : EndSignals()) {
    const std::string sent = ":signal=" + std::to_string(signal);
    for (const char* call : {"write", "fdatasync", "close"}) {
      cases.push_back({call + sent, 0, 0, true});
    }
    // The sync fails: the line is taken back, and the signal acts as it
    // would have: the break key ends the run with 255, a divide fault's
    // signal with 200 and its report, every other one ends the process (or,
    // in a build under AddressSanitizer, whose own handlers take SIGSEGV
    // and SIGBUS, ends it with 1 and the sanitizer's report).
    const bool sanitized = SanitizerTakesFaults && (signal == SIGSEGV || signal == SIGBUS);
    const int status = signal == SIGINT ? 255 : signal == SIGFPE ? 200 : sanitized ? 1 : -1;
    cases.push_back({"fdatasync:error=EIO" + sent, status, status < 0 ? signal : 0, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Scratch s;
    s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}});
    const Outcome r =
        s.Run(RunOptions{.args = {"3", "Ion"}, .wrapper = InjectingOnScore(s, {c.fault})});
    if (c.killedBy == 0) {
      EXPECT_EQ(r.status, c.status) << r;
      EXPECT_EQ(r.killedBy, 0) << r;
    } else {
      // strace ends as its tracee did, or, for a signal that the C library
      // keeps for itself, with 128 and its number.
      EXPECT_TRUE(r.killedBy == c.killedBy || (r.killedBy == 0 && r.status == 128 + c.killedBy))
          << r;
    }
    if (c.status == 0 || c.status == 255) {
      EXPECT_EQ(r.out, Correct3);
    }
    EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), c.kept ? "15\r\n5\r\n" : "15\r\n");
  }
}

// A grader started with signals blocked (and one of them already pending)
// keeps them blocked: what the hold lets in again is the mask it was given,
// so a run whose close fails ends with its code and report, and one whose
// line is on the disk ends with 0, whatever is pending.
TEST(E2eRecord, TheSignalMaskAGraderIsStartedWithIsWhatTheHoldPutsBack) {
  if (OnWindows()) GTEST_SKIP() << "strace sends signals to Linux processes";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  struct Case {
    std::string fault;
    int status;
    std::string score;
  };
  const Case cases[] = {
      {"fdatasync:error=EIO:signal=SIGTERM", 31, "15\r\n"},
      {"fdatasync:error=EIO:signal=SIGALRM", 31, "15\r\n"},
      {"fdatasync:signal=SIGTERM", 0, "15\r\n5\r\n"},
      {"write:signal=SIGALRM", 0, "15\r\n5\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Scratch s;
    s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}});
    const Outcome r = s.Run(RunOptions{.args = {"3", "Ion"},
                                       .blocked = {SIGTERM, SIGALRM},
                                       .wrapper = InjectingOnScore(s, {c.fault})});
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, c.status == 0 ? Correct3 : Correct3 + Report(31, CorrectScoreCloseSite));
    EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), c.score);
  }
}

// A grader that inherits an interval timer (a wrapper's "alarm, then exec"
// time limit) is ended by its SIGALRM before the line's write, and leaves
// no line, or runs to 0 with its line: never a line behind the signal's end.
// Periods from a twentieth of the run's own length (as this machine and
// build take it) to twice that land the signal everywhere in it.
TEST(E2eRecord, AnInheritedIntervalTimerNeverLeavesALineBehindItsEnd) {
  if (OnWindows() || GraderCommand().size() != 1) GTEST_SKIP() << "the Linux grader itself only";
  const Files files = {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}};
  long runMicroseconds = 0;
  for (int i = 0; i < 5; ++i) {
    Scratch s;
    s.PutAll(files);
    const auto start = std::chrono::steady_clock::now();
    s.Run({"3", "Ion"});
    const long took = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count());
    runMicroseconds = i == 0 ? took : std::min(runMicroseconds, took);
  }
  int ended = 0;
  int graded = 0;
  for (int i = 0; i < 200; ++i) {
    Scratch s;
    s.PutAll(files);
    const long period = runMicroseconds * (1 + 2 * (i % 20)) / 20;
    const Outcome r = s.Run(
        RunOptions{.args = {"3", "Ion"}, .alarmEveryMicroseconds = period > 50 ? period : 50});
    const std::string score = s.Contents().at("PUNCTAJ.TXT");
    if (r.status == 0) {
      ++graded;
      EXPECT_EQ(score, "15\r\n5\r\n") << r;
    } else {
      ++ended;
      EXPECT_EQ(r.killedBy, SIGALRM) << r;
      EXPECT_EQ(score, "15\r\n") << r;
    }
  }
  // Both ends were reached: the timer came before the write and after it.
  EXPECT_GT(ended, 0);
  EXPECT_GT(graded, 0);
}

// A run whose line is on the disk and whose verdict cannot be written out
// (a pipe full to the brim, its reader gone quiet) is not held there by the
// signals that end runs: each of them ends it at once, with 0, the line
// kept.
TEST(E2eRecord, ASignalWhileTheVerdictCannotBeWrittenEndsAGradedRunWith0) {
  if (OnWindows() || GraderCommand().size() != 1) GTEST_SKIP() << "the Linux grader itself only";
  const std::string grader = fs::absolute(GraderCommand().front()).string();
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGPWR}) {
    SCOPED_TRACE(::strsignal(signal));
    Scratch s;
    s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}});
    const std::string work = s.work().string();
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::fcntl(out[1], F_SETFL, O_NONBLOCK), 0);
    const std::string block(4096, 'x');
    while (::write(out[1], block.data(), block.size()) > 0) {
    }
    ASSERT_EQ(::fcntl(out[1], F_SETFL, 0), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      DefaultSignals();
      if (::dup2(out[1], 1) < 0 || ::chdir(work.c_str()) != 0) ::_exit(120);
      ::execl(grader.c_str(), grader.c_str(), "3", "Ion", static_cast<char*>(nullptr));
      ::_exit(121);
    }
    ::close(out[1]);
    // The line is written before the verdict; the grader is then held at
    // the verdict's write. A signal that comes before that write (the sync
    // may take long on a loaded disk) ends the run as a break, whose write
    // of the verdict blocks in turn: the next signal ends it at once.
    for (int i = 0; i < 400 && ReadBytes(s.work() / "PUNCTAJ.TXT") != "15\r\n5\r\n"; ++i) {
      ::usleep(10 * 1000);
    }
    const std::string wchan = "/proc/" + std::to_string(child) + "/wchan";
    for (int i = 0; i < 200 && ReadBytes(wchan).find("pipe") == std::string::npos; ++i) {
      ::usleep(10 * 1000);
    }
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 40 && done == 0; ++i) {
      ::kill(child, signal);
      ::usleep(50 * 1000);
      done = ::waitpid(child, &status, WNOHANG);
    }
    ::close(out[0]);
    if (done == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      FAIL() << "the grader stayed at the verdict's write";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadBytes(s.work() / "PUNCTAJ.TXT"), "15\r\n5\r\n");
  }
}

// Whether /proc/locks shows a process waiting for a lock on the file.
bool SomeoneWaitsToLock(const fs::path& file) {
  struct stat status = {};
  if (::stat(file.c_str(), &status) != 0) return false;
  const std::string inode = ":" + std::to_string(status.st_ino) + " ";
  const std::string locks = ReadBytes("/proc/locks");
  size_t at = 0;
  while ((at = locks.find("->", at)) != std::string::npos) {
    const size_t end = locks.find('\n', at);
    if (locks.substr(at, end - at).find(inode) != std::string::npos) return true;
    at = end;
  }
  return false;
}

// Another program replaces the score file by a rename (as editors and
// sheet tools save), or removes it, while a grader waits for its lock: the
// grader puts its line in the file that the name holds once it has the
// lock, never in the one it opened first and that no name holds any more.
TEST(E2eRecord, AScoreFileReplacedDuringTheLockWaitGetsTheLine) {
  if (OnWindows()) GTEST_SKIP() << "Windows lets no program rename a file the grader holds open";
  struct Case {
    const char* what;
    const char* replacement;  // nullptr: the file is removed
    std::string after;
  };
  const Case cases[] = {
      {"replaced by a rename", "7\r\n", "7\r\n5\r\n"},
      {"replaced by a file ending in a mark", "7\r\n\x1a", "7\r\n5\r\n"},
      {"removed", nullptr, "5\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}});
    const fs::path score = s.work() / "PUNCTAJ.TXT";
    const fs::path fresh = s.work() / "new.tmp";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The holder: a record lock (lockf), as another tool takes it; once the
    // grader waits for it, the file is replaced, and the lock let go.
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      ::close(ready[0]);
      const int fd = ::open(score.c_str(), O_RDWR);
      if (fd < 0 || ::lockf(fd, F_LOCK, 0) != 0) ::_exit(120);
      if (::write(ready[1], "L", 1) != 1) ::_exit(121);
      for (int i = 0; i < 400 && !SomeoneWaitsToLock(score); ++i) ::usleep(25 * 1000);
      if (c.replacement != nullptr) {
        WriteBytes(fresh, c.replacement);
        if (::rename(fresh.c_str(), score.c_str()) != 0) ::_exit(122);
      } else if (::unlink(score.c_str()) != 0) {
        ::_exit(123);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    char locked = 0;
    ASSERT_EQ(::read(ready[0], &locked, 1), 1);
    ::close(ready[0]);
    const Outcome r = s.Run({"3", "Ion"});
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, Correct3);
    EXPECT_EQ(ReadBytes(score), c.after);
  }
}

// A score file that is a symbolic link is told from the others by the link
// alone: what it leads to is never opened, so a file under another
// program's write lease is not waited for (nor its holder told to let it
// go), and a FIFO or a device is not opened.
TEST(E2eRecord, AScoreFileThatIsALinkIsRefusedWithoutOpeningWhereItLeads) {
  if (OnWindows()) GTEST_SKIP() << "leases are Linux's";
  Scratch s;
  s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"other.txt", "15\r\n"}});
  const fs::path other = s.work() / "other.txt";
  fs::create_symlink("other.txt", s.work() / "PUNCTAJ.TXT");
  static volatile sig_atomic_t leaseBroken = 0;
  struct sigaction told = {};
  struct sigaction saved = {};
  told.sa_handler = [](int) { leaseBroken = 1; };
  ::sigaction(SIGIO, &told, &saved);
  const int fd = ::open(other.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
    ::close(fd);
    ::sigaction(SIGIO, &saved, nullptr);
    GTEST_SKIP() << "no lease can be taken here: " << std::strerror(errno);
  }
  // The kernel lets a lease go only after its break time (45 s by default):
  // a run that opened the link's target would still be waiting.
  const Outcome r = s.Run(RunOptions{.args = {"3", "Ion"}, .deadline = std::chrono::seconds(10)});
  ::close(fd);
  ::sigaction(SIGIO, &saved, nullptr);
  EXPECT_EQ(r.status, 5) << r;
  EXPECT_EQ(r.out, Report(5, ScoreOpenSite));
  EXPECT_EQ(leaseBroken, 0);
  EXPECT_EQ(ReadBytes(other), "15\r\n");
}

// A line that does not fit under the file-size limit, on a file system that
// cannot reserve, where the cut that would take a part of it back fails
// too: the limit is held against the line before its write, so no part of
// it is ever written.
TEST(E2eRecord, ALineOverTheSizeLimitLeavesNoPartEvenWhenTheCutBackFails) {
  if (OnWindows()) GTEST_SKIP() << "strace injects faults into Linux processes";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const std::string score = "15\r\n5\r\n";
  for (const rlim_t room : {1, 2}) {
    SCOPED_TRACE("room for " + std::to_string(room));
    Scratch s;
    const Files before = {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", score}};
    s.PutAll(before);
    const Outcome r = s.Run(RunOptions{
        .args = {"3", "Ion"},
        .limit = Limit{RLIMIT_FSIZE, score.size() + room},
        .wrapper = InjectingOnScore(s, {"fallocate:error=EOPNOTSUPP", "ftruncate:error=EIO"})});
    EXPECT_EQ(r.status, 101) << r;
    EXPECT_EQ(r.out, Correct3 + Report(101, CorrectScoreCloseSite));
    EXPECT_EQ(s.Contents(), before);
  }
}

// A score file whose cut at its end-of-file mark fails (a failing device,
// or a sandbox that grants no truncation): the run fails with the cut's
// code and leaves the file as it was, so that the next run finds the mark
// and puts its line there, never after bytes of the old tail.
TEST(E2eRecord, AFailedCutAtTheMarkLeavesTheFileAsItWas) {
  if (OnWindows()) GTEST_SKIP() << "strace injects faults into Linux processes";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const std::string marked = "15\r\n\x1aJUNKJUNK\x1a\r\n";
  for (const auto& [fault, code] :
       {std::pair{"ftruncate:error=EIO", 31}, std::pair{"ftruncate:error=EACCES", 5}}) {
    SCOPED_TRACE(fault);
    Scratch s;
    const Files before = {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", marked}};
    s.PutAll(before);
    const Outcome r =
        s.Run(RunOptions{.args = {"3", "A"}, .wrapper = InjectingOnScore(s, {fault})});
    EXPECT_EQ(r.status, code) << r;
    EXPECT_EQ(r.out, Correct("A", 3, 5) + Report(code, CorrectScoreCloseSite));
    EXPECT_EQ(s.Contents(), before);
    const Outcome next = s.Run({"3", "B"});
    EXPECT_EQ(next.status, 0) << next;
    EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), "15\r\n5\r\n");
  }
}

// A line written on the mark and then taken back (its sync failed, or the
// disk had room for only a part of it on a file system that cannot
// reserve) has the bytes it overwrote put back: the file is as it was,
// marks and all.
TEST(E2eRecord, ALineTakenBackFromTheMarkPutsBackWhatItOverwrote) {
  if (OnWindows()) GTEST_SKIP() << "strace injects faults into Linux processes";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  struct Case {
    const char* what;
    std::string score;
    std::string fault;
    int status;
  };
  const Case cases[] = {
      {"a failed sync, a short tail", "15\r\n\x1a\x1a", "fdatasync:error=EIO", 31},
      {"a failed sync, a long tail", "15\r\n\x1a tail after the mark", "fdatasync:error=EIO", 31},
      {"a full disk at the sync", "15\r\n\x1aJUNK", "fdatasync:error=ENOSPC", 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    const Files before = {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", c.score}};
    s.PutAll(before);
    const Outcome r =
        s.Run(RunOptions{.args = {"3", "A"}, .wrapper = InjectingOnScore(s, {c.fault})});
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, Correct("A", 3, 5) + Report(c.status, CorrectScoreCloseSite));
    EXPECT_EQ(s.Contents(), before);
  }
}

// A take-back that cannot put back what the line overwrote: a failed sync
// leaves the file cut at the mark, with no line; a failed cut leaves the
// line on the mark, and both runs end with the failure's code.
TEST(E2eRecord, APutBackThatFailsLeavesNoLineAfterAFailedSync) {
  if (OnWindows()) GTEST_SKIP() << "strace injects faults into Linux processes";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const std::string marked = "15\r\n\x1aJUNKJUNK\x1a\r\n";
  struct Case {
    const char* what;
    std::string fault;
    std::string after;
  };
  // The second write on the score file is the put-back.
  const std::string putBackFails = "write:error=EIO:when=2";
  const Case cases[] = {
      {"a failed sync", "fdatasync:error=EIO", "15\r\n"},
      {"a failed cut", "ftruncate:error=EIO", "15\r\n5\r\nNKJUNK\x1a\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", marked}});
    const Outcome r = s.Run(
        RunOptions{.args = {"3", "A"}, .wrapper = InjectingOnScore(s, {c.fault, putBackFails})});
    EXPECT_EQ(r.status, 31) << r;
    EXPECT_EQ(r.out, Correct("A", 3, 5) + Report(31, CorrectScoreCloseSite));
    EXPECT_EQ(ReadBytes(s.work() / "PUNCTAJ.TXT"), c.after);
  }
}

// A take-back after a failed sync whose cut fails (a failing device, or a
// sandbox that grants no truncation): a line longer than what followed its
// mark has the mark put back, and its last bytes stay behind the mark, where
// the next run writes its own line over them; a line at the end stays. The
// run ends with the sync's code either way.
TEST(E2eRecord, ATakeBackWhoseCutFailsKeepsTheMarkBeforeTheLinesRest) {
  if (OnWindows()) GTEST_SKIP() << "strace injects faults into Linux processes";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  struct Case {
    const char* what;
    std::string score;
    std::string sync;
    int status;
    std::string after;
    std::string next;
  };
  // The line's bytes past a one-byte tail need no cut on the way in: the
  // only cut is the take-back's.
  const Case cases[] = {
      {"a mark, a failing device", "15\r\n\x1a", "fdatasync:error=EIO", 31, "15\r\n\x1a\r\n",
       "15\r\n5\r\n"},
      {"a mark, a full disk", "15\r\n\x1a", "fdatasync:error=ENOSPC", 101, "15\r\n\x1a\r\n",
       "15\r\n5\r\n"},
      {"no mark", "15\r\n", "fdatasync:error=EIO", 31, "15\r\n5\r\n", "15\r\n5\r\n5\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", c.score}});
    const Outcome r = s.Run(RunOptions{
        .args = {"3", "A"}, .wrapper = InjectingOnScore(s, {c.sync, "ftruncate:error=EACCES"})});
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, Correct("A", 3, 5) + Report(c.status, CorrectScoreCloseSite));
    EXPECT_EQ(ReadBytes(s.work() / "PUNCTAJ.TXT"), c.after);
    const Outcome next = s.Run({"3", "B"});
    EXPECT_EQ(next.status, 0) << next;
    EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), c.next);
  }
}

// On a full disk whose file system cannot reserve, a line on a mark that is
// the last byte of the disk's last page: its first byte goes over the mark,
// the rest finds no room, and the mark is put back.
TEST(E2eRecord, APartOfALineOnTheMarkOfAFullDiskIsPutBack) {
  if (OnWindows()) GTEST_SKIP() << "the disk is a Linux tmpfs";
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs the superuser";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  std::string score;
  for (int i = 0; i < 1365; ++i) score += "0\r\n";
  score += "\x1a";
  Scratch s;
  const FullDisk disk(s.work());
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  const Files before = {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", score}};
  s.PutAll(before);
  const Outcome r = s.Run(RunOptions{
      .args = {"3", "Ion"}, .wrapper = InjectingOnScore(s, {"fallocate:error=EOPNOTSUPP"})});
  EXPECT_EQ(r.status, 101) << r;
  EXPECT_EQ(r.out, Correct3 + Report(101, CorrectScoreCloseSite));
  const std::string after = ReadBytes(s.work() / "PUNCTAJ.TXT");
  EXPECT_TRUE(after == score) << after.size() << " bytes, ending in \""
                              << after.substr(after.size() < 8 ? 0 : after.size() - 8) << "\"";
}

// A full disk is 101 wherever it is met: at the sync of the directory that
// takes a new score file, and at the creation of one on a disk with no
// inodes left.
TEST(E2eRecord, AFullDiskAtTheCreationOfTheScoreFileIs101) {
  if (OnWindows()) GTEST_SKIP() << "strace injects faults into Linux processes";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const Files answered = {{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}};
  for (const char* fault : {"fsync:error=ENOSPC", "fsync:error=EDQUOT"}) {
    SCOPED_TRACE(fault);
    Scratch s;
    s.PutAll(answered);
    const Outcome r = s.Run(RunOptions{.args = {"3", "Ion"}, .wrapper = Injecting({fault})});
    EXPECT_EQ(r.status, 101) << r;
    EXPECT_EQ(r.out, Report(101, ScoreCreateSite));
    EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), "");
  }
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs the superuser";
  Scratch s;
  // The root directory and the two answers take the three inodes.
  const FullDisk disk(s.work(), "size=12k,nr_inodes=3");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  s.PutAll(answered);
  const Outcome r = s.Run({"3", "Ion"});
  EXPECT_EQ(r.status, 101) << r;
  EXPECT_EQ(r.out, Report(101, ScoreCreateSite));
  EXPECT_EQ(s.Contents(), answered);
}

// Starts a process beside the grader that does its part (a rotation, say)
// and ends with the status its part gives to _exit, or 0.
pid_t Beside(const std::function<void()>& part) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    part();
    ::_exit(0);
  }
  return pid;
}

// Waits for a process started beside the grader, which must have ended
// with status 0: its part done.
void ExpectItsPartDone(pid_t pid) {
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A score file that another program renames away right after the grader
// made it (a rotation): the name is looked for again and, found empty,
// a new file made under it takes the line.
TEST(E2eRecord, AScoreFileRotatedAwayRightAfterItsCreationIsMadeAgain) {
  if (OnWindows()) GTEST_SKIP() << "Windows lets no program rename a file the grader holds open";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  Scratch s;
  s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}});
  const fs::path score = s.work() / "PUNCTAJ.TXT";
  const fs::path rotated = s.work() / "PUNCTAJ.1";
  // The rotation comes while the new file's directory entry is synced,
  // which is made to take long.
  const pid_t rotator = Beside([&] {
    for (int i = 0; i < 4000 && ::access(score.c_str(), F_OK) != 0; ++i) ::usleep(1000);
    ::_exit(::rename(score.c_str(), rotated.c_str()) == 0 ? 0 : 120);
  });
  ASSERT_GE(rotator, 0);
  const Outcome r = s.Run(
      RunOptions{.args = {"3", "Ion"}, .wrapper = Injecting({"fsync:delay_exit=300000:when=1"})});
  ASSERT_NO_FATAL_FAILURE(ExpectItsPartDone(rotator));
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, Correct3);
  EXPECT_EQ(ReadBytes(score), "5\r\n");
  EXPECT_EQ(ReadBytes(rotated), "");
}

// A rotation that makes the score file just before the grader's create
// and renames it away just before the open that follows: the name is
// looked for again, and a new file made under it takes the line.
TEST(E2eRecord, AScoreFileThatComesAndGoesBeforeItsOpenIsMadeAgain) {
  if (OnWindows()) GTEST_SKIP() << "strace injects faults into Linux processes";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  Scratch s;
  s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}});
  const fs::path score = s.work() / "PUNCTAJ.TXT";
  const fs::path rotated = s.work() / "PUNCTAJ.1";
  // The create and the open after it each wait half a second; the file is
  // made in the middle of the first wait and renamed away in the middle of
  // the second.
  const pid_t rotator = Beside([&] {
    ::usleep(250 * 1000);
    WriteBytes(score, "");
    ::usleep(500 * 1000);
    ::_exit(::rename(score.c_str(), rotated.c_str()) == 0 ? 0 : 120);
  });
  ASSERT_GE(rotator, 0);
  std::vector<std::string> wrapper = Injecting({"openat:delay_enter=500000:when=2..3"});
  wrapper.insert(wrapper.begin() + 1, {"-P", "PUNCTAJ.TXT"});
  const Outcome r = s.Run(RunOptions{.args = {"3", "Ion"}, .wrapper = wrapper});
  ASSERT_NO_FATAL_FAILURE(ExpectItsPartDone(rotator));
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, Correct3);
  EXPECT_EQ(ReadBytes(score), "5\r\n");
  EXPECT_EQ(ReadBytes(rotated), "");
}

// A tool that empties the score file without taking its lock (a rotation
// by copy and truncate) while a grader holds the lock: the line goes at the
// end of the file as it is when the line is written, not after a run of
// NUL bytes where the end was before.
TEST(E2eRecord, AScoreFileEmptiedWhileTheGraderHoldsItTakesTheLineAtItsStart) {
  if (OnWindows()) GTEST_SKIP() << "strace injects faults into Linux processes";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  Scratch s;
  s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n5\r\n"}});
  const fs::path score = s.work() / "PUNCTAJ.TXT";
  const pid_t rotator = Beside([&] {
    // Once the grader holds the lock, and while the answer's open is made
    // to take long, the file is copied away and emptied.
    const int fd = ::open(score.c_str(), O_RDWR);
    if (fd < 0) ::_exit(120);
    for (int i = 0; i < 4000; ++i) {
      struct flock probe = {};
      probe.l_type = F_WRLCK;
      probe.l_whence = SEEK_SET;
      if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) break;
      ::usleep(1000);
    }
    ::usleep(100 * 1000);
    ::_exit(::ftruncate(fd, 0) == 0 ? 0 : 121);
  });
  ASSERT_GE(rotator, 0);
  std::vector<std::string> wrapper = Injecting({"openat:delay_enter=400000"});
  // The path as the grader names it, relative to its directory.
  wrapper.insert(wrapper.begin() + 1, {"-P", "ruv.out"});
  const Outcome r = s.Run(RunOptions{.args = {"3", "Ion"}, .wrapper = wrapper});
  ASSERT_NO_FATAL_FAILURE(ExpectItsPartDone(rotator));
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, Correct3);
  EXPECT_EQ(ReadBytes(score), "5\r\n");
}

}  // namespace
}  // namespace ruv::testing
