// The POSIX host's own decisions: the command tail, names found regardless
// of case, directories refused as on MS-DOS, which files are regular, and
// the break key's handler.
#include "platform/posix_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace ruv {
namespace {

std::string TailOf(std::initializer_list<const char*> args) {
  std::vector<char*> argv{const_cast<char*>("ruv-grader")};
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  argv.push_back(nullptr);
  PosixPlatform host(static_cast<int>(argv.size() - 1), argv.data());
  CommandTail tail = host.GetCommandTail();
  return std::string(tail.chars, tail.length);
}

TEST(PosixCommandTailTest, JoinsTheArgumentsWithOneBlankAndKeeps127Bytes) {
  EXPECT_EQ(TailOf({}), "");
  EXPECT_EQ(TailOf({"3", "Ana"}), "3 Ana");
  EXPECT_EQ(TailOf({"3", "", "Ana"}), "3  Ana");
  EXPECT_EQ(TailOf({"3", "Ion Popescu"}), "3 Ion Popescu");
  const std::string longName(200, 'n');
  EXPECT_EQ(TailOf({"3", longName.c_str()}), "3 " + std::string(125, 'n'));
}

// Each test works in a fresh directory of its own.
class PosixFilesTest : public ::testing::Test {
 protected:
  PosixFilesTest() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ruv-posix-XXXXXX";
    dir_ = ::mkdtemp(pattern.data());
    old_ = ::open(".", O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(::chdir(dir_.c_str()), 0);
  }
  ~PosixFilesTest() override {
    EXPECT_EQ(::fchdir(old_), 0);
    ::close(old_);
    std::system(("rm -rf " + dir_).c_str());
  }
  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  std::string ReadAll(uint16_t handle) {
    std::string all;
    uint8_t chunk[128];
    uint16_t got = 0;
    while (host.Read(handle, chunk, sizeof chunk, got) == 0 && got != 0) {
      all.append(reinterpret_cast<char*>(chunk), got);
    }
    return all;
  }

  PosixPlatform host{0, nullptr};

 private:
  std::string dir_;
  int old_ = -1;
};

TEST_F(PosixFilesTest, ANameIsFoundAsSpelledOrElseIgnoringCase) {
  Put("3.out", "lower");
  Put("RUV.OUT", "upper");
  Put("ruv.out", "exact");
  uint16_t handle = 0;
  ASSERT_EQ(host.Open("3.OUT", OpenAccess::ReadOnly, handle), 0);
  EXPECT_GE(handle, 5);
  EXPECT_EQ(ReadAll(handle), "lower");
  ASSERT_EQ(host.Open("ruv.out", OpenAccess::ReadOnly, handle), 0);
  EXPECT_EQ(ReadAll(handle), "exact");
  EXPECT_EQ(host.Open("4.OUT", OpenAccess::ReadOnly, handle), 2);
}

TEST_F(PosixFilesTest, OfSeveralCaseVariantsTheFirstInByteOrderIsUsed) {
  Put("Punctaj.txt", "b");
  Put("punctaj.TXT", "c");
  Put("PUNCTAJ.txt", "a");
  uint16_t handle = 0;
  ASSERT_EQ(host.Open("PUNCTAJ.TXT", OpenAccess::ReadWrite, handle), 0);
  EXPECT_EQ(ReadAll(handle), "a");
}

TEST_F(PosixFilesTest, CreatingNeverEmptiesAFileNorFollowsALink) {
  Put("PUNCTAJ.TXT", "15\r\n");
  Put("target.txt", "keep");
  ASSERT_EQ(::symlink("target.txt", "LINK.TXT"), 0);
  ASSERT_EQ(::symlink("nowhere.txt", "DANGLING.TXT"), 0);
  uint16_t handle = 0;
  EXPECT_EQ(host.CreateNew("PUNCTAJ.TXT", handle), DosFileExists);
  EXPECT_EQ(host.CreateNew("LINK.TXT", handle), DosFileExists);
  EXPECT_EQ(host.CreateNew("DANGLING.TXT", handle), DosFileExists);
  struct stat st = {};
  EXPECT_EQ(::stat("PUNCTAJ.TXT", &st), 0);
  EXPECT_EQ(st.st_size, 4);
  EXPECT_EQ(::stat("target.txt", &st), 0);
  EXPECT_EQ(st.st_size, 4);
  EXPECT_NE(::stat("nowhere.txt", &st), 0);
  ASSERT_EQ(host.CreateNew("NEW.TXT", handle), 0);
  EXPECT_EQ(::stat("NEW.TXT", &st), 0);
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  ASSERT_EQ(host.CreateNew("sub/IN.TXT", handle), 0);
  EXPECT_EQ(host.Sync(handle), 0);
  EXPECT_EQ(::stat("sub/IN.TXT", &st), 0);
}

TEST_F(PosixFilesTest, ADirectoryIsRefusedWith5) {
  ASSERT_EQ(::mkdir("ruv.out", 0755), 0);
  uint16_t handle = 0;
  EXPECT_EQ(host.Open("ruv.out", OpenAccess::ReadOnly, handle), 5);
  EXPECT_EQ(host.Open("RUV.OUT", OpenAccess::ReadWrite, handle), 5);
  EXPECT_EQ(host.Open("ruv.out", OpenAccess::ReadOnlyNoWait, handle), 5);
}

TEST_F(PosixFilesTest, SeekTruncateAndTheDeviceQuery) {
  Put("s.txt", "0123456789");
  uint16_t handle = 0;
  ASSERT_EQ(host.Open("s.txt", OpenAccess::ReadWrite, handle), 0);
  uint32_t position = 0;
  EXPECT_EQ(host.Seek(handle, -4, SeekOrigin::End, position), 0);
  EXPECT_EQ(position, 6u);
  EXPECT_EQ(host.Truncate(handle), 0);
  bool device = true;
  EXPECT_EQ(host.IsCharacterDevice(handle, device), 0);
  EXPECT_FALSE(device);
  EXPECT_EQ(host.Close(handle), 0);
  std::ifstream in("s.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "012345");
}

TEST_F(PosixFilesTest, APositionBeyond32BitsIsASeekError) {
  uint16_t handle = 0;
  ASSERT_EQ(host.CreateNew("huge.txt", handle), 0);
  ASSERT_EQ(::ftruncate(handle - 2, (off_t{1} << 32) + 10), 0);  // sparse
  uint32_t position = 0;
  EXPECT_EQ(host.Seek(handle, 0, SeekOrigin::End, position), DosSeekError);
  EXPECT_EQ(host.Seek(handle, 5, SeekOrigin::Start, position), 0);
  EXPECT_EQ(position, 5u);
}

// Only a regular file opened for reading may be read ahead.
TEST_F(PosixFilesTest, KnowsTheRegularFilesOpenedForReading) {
  Put("a.txt", "a");
  uint16_t reading = 0;
  uint16_t writing = 0;
  uint16_t device = 0;
  ASSERT_EQ(host.Open("a.txt", OpenAccess::ReadOnly, reading), 0);
  ASSERT_EQ(host.Open("a.txt", OpenAccess::ReadWrite, writing), 0);
  ASSERT_EQ(host.Open("/dev/null", OpenAccess::ReadOnly, device), 0);
  EXPECT_TRUE(host.IsRegularFile(reading));
  EXPECT_FALSE(host.IsRegularFile(writing));
  EXPECT_FALSE(host.IsRegularFile(device));
  EXPECT_FALSE(host.IsRegularFile(0));
  EXPECT_EQ(host.Close(reading), 0);
  EXPECT_FALSE(host.IsRegularFile(reading));
  // The descriptor, reused for writing, is no longer marked.
  uint16_t reused = 0;
  ASSERT_EQ(host.Open("a.txt", OpenAccess::ReadWrite, reused), 0);
  EXPECT_EQ(reused, reading);
  EXPECT_FALSE(host.IsRegularFile(reused));
}

// Read-ahead serves a regular file whatever its descriptor's number.
TEST_F(PosixFilesTest, KnowsTheRegularFilesAboveDescriptor63) {
  Put("a.txt", "a");
  std::vector<int> taken;
  for (int fd = ::dup(0); fd >= 0 && fd < 100; fd = ::dup(0)) taken.push_back(fd);
  uint16_t handle = 0;
  ASSERT_EQ(host.Open("a.txt", OpenAccess::ReadOnly, handle), 0);
  EXPECT_GT(handle, 100);
  EXPECT_TRUE(host.IsRegularFile(handle));
  for (int fd : taken) ::close(fd);
}

// Two handles on one file, through a link or not, are told from two files.
TEST_F(PosixFilesTest, IdentifiesTheFileBehindAHandle) {
  Put("3.OUT", "42");
  Put("other.txt", "42");
  ASSERT_EQ(::symlink("3.OUT", "soft"), 0);
  ASSERT_EQ(::link("3.OUT", "hard"), 0);
  FileIdentity ids[5] = {};
  const char* names[] = {"3.OUT", "soft", "hard", "other.txt", "/dev/null"};
  for (int i = 0; i < 5; ++i) {
    uint16_t handle = 0;
    ASSERT_EQ(host.Open(names[i], OpenAccess::ReadOnlyNoWait, handle), 0) << names[i];
    ASSERT_EQ(host.Identify(handle, ids[i]), 0);
  }
  EXPECT_TRUE(ids[0].regular);
  for (int i : {1, 2}) {
    EXPECT_EQ(ids[i].volume, ids[0].volume);
    EXPECT_EQ(ids[i].index, ids[0].index);
  }
  EXPECT_NE(ids[3].index, ids[0].index);
  EXPECT_FALSE(ids[4].regular);
  FileIdentity standard = {};
  EXPECT_EQ(host.Identify(0, standard), 0);
}

// A FIFO with no writer opens at once, and reads from it do not wait
// either: nothing the contestant gives can hold the run.
TEST_F(PosixFilesTest, AnOpenThatMustNotWaitReturnsAtOnce) {
  ASSERT_EQ(::mkfifo("ruv.out", 0644), 0);
  uint16_t handle = 0;
  ASSERT_EQ(host.Open("ruv.out", OpenAccess::ReadOnlyNoWait, handle), 0);
  EXPECT_NE(::fcntl(handle - 2, F_GETFL) & O_NONBLOCK, 0);
  FileIdentity id = {};
  EXPECT_EQ(host.Identify(handle, id), 0);
  EXPECT_FALSE(id.regular);
}

// No write bit at all: read-only for every user, root included.
TEST_F(PosixFilesTest, AFileNoOneMayWriteIsRefusedForWriting) {
  Put("PUNCTAJ.TXT", "15\r\n");
  ASSERT_EQ(::chmod("PUNCTAJ.TXT", 0444), 0);
  uint16_t handle = 0;
  EXPECT_EQ(host.Open("PUNCTAJ.TXT", OpenAccess::ReadWrite, handle), DosAccessDenied);
  EXPECT_EQ(host.Open("PUNCTAJ.TXT", OpenAccess::ReadOnly, handle), 0);
}

// The lock holds against every other open of the file, in any process.
TEST_F(PosixFilesTest, ALockKeepsOtherWritersOutUntilTheClose) {
  Put("PUNCTAJ.TXT", "");
  uint16_t handle = 0;
  ASSERT_EQ(host.Open("PUNCTAJ.TXT", OpenAccess::ReadWrite, handle), 0);
  ASSERT_EQ(host.Lock(handle), 0);
  const auto tryLock = [] {
    const int fd = ::open("PUNCTAJ.TXT", O_RDWR);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const int got = ::fcntl(fd, F_OFD_SETLK, &whole);
    ::close(fd);
    return got;
  };
  EXPECT_NE(tryLock(), 0);
  EXPECT_EQ(host.Sync(handle), 0);
  ASSERT_EQ(host.Close(handle), 0);
  EXPECT_EQ(tryLock(), 0);
}

TEST_F(PosixFilesTest, ADeviceNeedsNoSync) {
  uint16_t handle = 0;
  ASSERT_EQ(host.Open("/dev/null", OpenAccess::ReadWrite, handle), 0);
  EXPECT_EQ(host.Lock(handle), 0);
  EXPECT_EQ(host.Sync(handle), 0);
}

TEST_F(PosixFilesTest, AWriteRefusedForLackOfRoomIsShort) {
  uint16_t handle = 0;
  ASSERT_EQ(host.CreateNew("big.txt", handle), 0);
  const uint8_t bytes[4] = {'1', '2', '3', '4'};
  uint16_t written = 0;
  // /dev/full refuses every byte with ENOSPC.
  uint16_t full = 0;
  ASSERT_EQ(host.Open("/dev/full", OpenAccess::ReadWrite, full), 0);
  EXPECT_EQ(host.Write(full, bytes, 4, written), 0);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(host.Write(handle, bytes, 4, written), 0);
  EXPECT_EQ(written, 4);
}

// A grader started with the break ignored (a background job, nohup) keeps
// ignoring it; one started with the break's default action gets the
// grader's handler, and both get back what they had.
// Without an open of the same name before it, Exists looks for the name as
// spelled and then in other letters.
TEST_F(PosixFilesTest, ANameExistsAsSpelledOrInOtherLetters) {
  Put("Punctaj.txt", "15\r\n");
  const struct {
    const char* name;
    bool exists;
  } cases[] = {{"Punctaj.txt", true}, {"PUNCTAJ.TXT", true}, {"NONE.TXT", false}};
  for (const auto& c : cases) {
    bool exists = !c.exists;
    EXPECT_EQ(host.Exists(c.name, exists), 0) << c.name;
    EXPECT_EQ(exists, c.exists) << c.name;
  }
}

// A file that would take a standard descriptor (one closed after the start,
// or closed at it when /dev/null could not be opened in its place) is
// refused with 4, and closed: it would be read or written as a standard
// handle.
TEST_F(PosixFilesTest, AFileOnAStandardDescriptorIsRefusedWith4) {
  // Forked where it stands, in this test's directory.
  GTEST_FLAG_SET(death_test_style, "fast");
  Put("3.OUT", "4\r\n");
  EXPECT_EXIT(
      {
        ::close(0);
        uint16_t handle = 0;
        const uint16_t code = host.Open("3.OUT", OpenAccess::ReadOnly, handle);
        const bool closed = ::fcntl(0, F_GETFD) < 0;
        ::_exit(code == DosTooManyOpenFiles && closed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A name whose directory part is 256 bytes or more has no room in the
// host's buffer for names: the creation fails with 3, whatever is on the
// disk, and one of 255 bytes is made.
TEST_F(PosixFilesTest, ADirectoryPartOf256BytesIsAPathNotFound) {
  // Directories of 63 bytes each, nested, and one more to make the length.
  auto directoryOf = [](size_t length) {
    std::string path;
    while (path.size() + 64 < length) path += std::string(63, 'd') + "/";
    path += std::string(length - path.size(), 'e');
    return path;
  };
  for (const size_t length : {size_t{255}, size_t{256}, size_t{257}}) {
    SCOPED_TRACE(std::to_string(length) + " bytes of directory");
    const std::string directory = directoryOf(length);
    ASSERT_EQ(directory.size(), length);
    ASSERT_EQ(std::system(("mkdir -p " + directory).c_str()), 0);
    const std::string name = directory + "/NEW.TXT";
    uint16_t handle = 0;
    struct stat st = {};
    if (length < 256) {
      ASSERT_EQ(host.CreateNew(name.c_str(), handle), 0);
      EXPECT_EQ(host.Close(handle), 0);
      EXPECT_EQ(::stat(name.c_str(), &st), 0);
    } else {
      EXPECT_EQ(host.CreateNew(name.c_str(), handle), DosPathNotFound);
      EXPECT_NE(::stat(name.c_str(), &st), 0);
    }
  }
}

// The stack's top is found as the end of the stack's mapping: what is free
// is the limit (in whole pages, an even or an odd number of them) less the
// host's own need and less what lies between that end and the caller (the
// caller's frame and FreeStackBytes' own, a few dozen bytes), never a page
// more or less.
__attribute__((noinline)) uint32_t FreeStackHere(PosixPlatform& host, uintptr_t& here) {
  here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return host.FreeStackBytes();
}

uintptr_t EndOfStackMapping() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.size() >= 7 && line.compare(line.size() - 7, 7, "[stack]") == 0) {
      return std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
    }
  }
  return 0;
}

TEST(PosixStackTest, TheFreeStackIsCountedFromTheEndOfTheStacksMapping) {
  const rlim_t page = static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
  constexpr rlim_t Even = 8 << 20;
  struct rlimit old = {};
  ASSERT_EQ(::getrlimit(RLIMIT_STACK, &old), 0);
  if (old.rlim_max != RLIM_INFINITY && old.rlim_max < Even + 2 * page) {
    GTEST_SKIP() << "the hard stack limit is below " << Even + 2 * page << " bytes";
  }
  // A limit of an even number of pages, of an odd number, and one a few
  // bytes past an odd number, which counts as that number.
  for (const rlim_t limitBytes : {Even, Even + page, Even + page + 100}) {
    SCOPED_TRACE(limitBytes);
    struct rlimit limit = old;
    limit.rlim_cur = limitBytes;
    ASSERT_EQ(::setrlimit(RLIMIT_STACK, &limit), 0);
    PosixPlatform host(0, nullptr);
    ASSERT_EQ(::setrlimit(RLIMIT_STACK, &old), 0);
    const uintptr_t end = EndOfStackMapping();
    ASSERT_NE(end, 0u);
    uintptr_t here = 0;
    const uint64_t free = FreeStackHere(host, here);
    ASSERT_LT(here, end);
    const uint64_t counted = limitBytes / page * page - free - (end - here);
    EXPECT_GE(counted, PosixPlatform::OwnStackNeed());
    EXPECT_LT(counted, PosixPlatform::OwnStackNeed() + 256);
  }
}

// A break that comes between two calls on the system is kept, and the next
// call hands it to the break routine before it runs.
TEST(PosixBreakTest, ABreakBetweenCallsGoesToTheRoutineAtTheNextCall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PosixPlatform host(0, nullptr);
        host.InstallHandlers([] { ::_exit(42); }, [] {});
        ::raise(SIGINT);
        bool exists = false;
        host.Exists("ruv.out", exists);
        ::_exit(0);
      },
      ::testing::ExitedWithCode(42), "");
}

TEST(PosixBreakTest, AnInheritedIgnoredBreakStaysIgnored) {
  struct sigaction saved = {};
  ::sigaction(SIGINT, nullptr, &saved);
  for (const auto inherited : {SIG_IGN, SIG_DFL}) {
    struct sigaction start = {};
    start.sa_handler = inherited;
    ::sigaction(SIGINT, &start, nullptr);
    PosixPlatform host(0, nullptr);
    host.InstallHandlers([] {}, [] {});
    struct sigaction now = {};
    ::sigaction(SIGINT, nullptr, &now);
    if (inherited == SIG_IGN) {
      EXPECT_EQ(now.sa_handler, SIG_IGN);
    } else {
      EXPECT_NE(now.sa_handler, SIG_DFL);
      EXPECT_NE(now.sa_handler, SIG_IGN);
    }
    host.RestoreHandlers();
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, inherited);
  }
  ::sigaction(SIGINT, &saved, nullptr);
}

}  // namespace
}  // namespace ruv
