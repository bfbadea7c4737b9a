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

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
      {"full disk at the sync", existing, "fdatasync:error=ENOSPC", 31,
       Correct3 + Report(31, CorrectScoreCloseSite)},
      {"quota at the sync", existing, "fdatasync:error=EDQUOT", 31,
       Correct3 + Report(31, CorrectScoreCloseSite)},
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

// A close that fails after the line was synced has lost nothing of it.
TEST(E2eRecord, AFailedCloseAfterTheSyncKeepsTheLineAndGrades) {
  if (OnWindows()) GTEST_SKIP() << "strace injects faults into Linux processes";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  Scratch s;
  s.PutAll({{"3.OUT", "4\r\n"}, {"ruv.out", "4\r\n"}, {"PUNCTAJ.TXT", "15\r\n"}});
  // Only the calls on the score file: the loader's own closes must pass.
  std::vector<std::string> wrapper = Injecting({"close:error=EIO"});
  wrapper.insert(wrapper.begin() + 1, {"-P", (s.work() / "PUNCTAJ.TXT").string()});
  const Outcome r = s.Run(RunOptions{.args = {"3", "Ion"}, .wrapper = wrapper});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, Correct3);
  EXPECT_EQ(s.Contents().at("PUNCTAJ.TXT"), "15\r\n5\r\n");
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
  explicit FullDisk(const fs::path& at) : at_(at) {
    fs::create_directories(at);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=12k") == 0;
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

}  // namespace
}  // namespace ruv::testing
