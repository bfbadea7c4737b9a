// The few services of the operating system that the contest runner needs:
// listing a directory, copying a file without following a link, writing a
// file whole, and running a process in a directory of its own with its
// standard output in a file. One host per system, and a fake for the tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ruv::contest {

enum class EntryKind { Missing, Directory, Regular, Link, Other };

struct DirectoryEntry {
  std::string name;
  // The entry itself, a link never followed.
  EntryKind kind = EntryKind::Other;
};

// What became of a change to the file system (a file written or appended
// to, a directory made, an entry renamed): done, else why not, in the
// system's own words ("No space left on device").
struct Done {
  bool ok = false;
  std::string reason;  // when not done
  explicit operator bool() const { return ok; }
  static Done Yes() { return {true, ""}; }
  static Done No(std::string why) { return {false, std::move(why)}; }
};

// A file read whole, or found not there, or not read (then why not).
struct FileBytes {
  enum Status { Read, Missing, Failed };
  Status status = Failed;
  std::string bytes;   // every byte of the file, when read
  std::string reason;  // when failed
};

struct CopyResult {
  enum End {
    Copied,
    // The source is a link (then nothing is followed) or no regular file.
    Link,
    NotRegular,
    // The source could not be opened or read: the reason is its.
    NotRead,
    // The destination could not be made or written (a full disk, say): the
    // reason is its.
    NotWritten,
  };
  CopyResult() = default;
  CopyResult(End e, std::string why, std::string read = "")
      : end(e), reason(std::move(why)), sum(std::move(read)) {}
  End end = NotRead;
  std::string reason;  // when neither copied, nor a link, nor no regular file
  // When copied (or summed): a check sum of what was read, as hexadecimal
  // digits; the same for a file unchanged between two reads on one host.
  std::string sum;
};

struct RunRequest {
  std::string program;  // a full path
  std::vector<std::string> arguments;
  std::string workingDirectory;
  // Standard output: a file made anew, or cut to nothing; a link or
  // anything else there that is no regular file is removed, never followed.
  std::string outputPath;
  // After this long the run is given the break key, then stopped.
  int timeLimitSeconds = 60;
};

struct RunOutcome {
  // NoOutputFile: the file of the standard output could not be made, and
  // nothing was run.
  enum class End { Exited, Signalled, TimedOut, NotStarted, NoOutputFile };
  End end = End::NotStarted;
  int status = 0;  // the exit status, or the signal's number
  // Why it was not started, or the output file not made, in the system's
  // words.
  std::string reason;
};

// What a directory is and what each directory above it is, up to the root,
// whatever the path's spelling: the system's own identity of each (a
// device and inode number, a volume's serial number and file index), links
// followed. When the directory cannot be opened, nothing, and why not.
struct DirectoryChain {
  std::vector<std::string> identities;  // the directory's first
  std::string reason;                   // when there are none
};

class ContestHost {
 public:
  virtual ~ContestHost() = default;

  // What the path names; with followLinks a link is taken for its target.
  virtual EntryKind KindOf(const std::string& path, bool followLinks) = 0;
  // Why the system cannot say what, if anything, is at the path (a name it
  // refuses, a device, a directory on the way it may not search), in its own
  // words; empty when it can (something there, or nothing).
  virtual std::string LookupFailure(const std::string& path) = 0;
  // Every entry of a directory but "." and "..", in no particular order;
  // nothing when it cannot be read.
  virtual std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path) = 0;
  // Copies a file over to, a regular file made or cut to nothing (never
  // followed if a link); with followLinks false a link at from is never
  // followed either, and nothing but a regular file is copied. A failure
  // says which side failed: the source read, or the destination written.
  virtual CopyResult CopyOneFile(const std::string& from, const std::string& to,
                                 bool followLinks) = 0;
  // A check sum of what a regular file holds, as CopyOneFile gives it for
  // its copy, with a link never followed: Copied with the sum, else Link,
  // NotRegular, or NotRead with the reason (nothing there among them).
  virtual CopyResult SumOfFile(const std::string& path) = 0;
  virtual Done MakeDirectory(const std::string& path) = 0;
  // Renames a file within one file system, replacing what is at to; or a
  // directory, to a name where nothing is.
  virtual Done RenameEntry(const std::string& from, const std::string& to) = 0;
  // Removes a file, or a directory with everything in it; done when nothing
  // is left at the path, else the reason of the first removal that failed.
  virtual Done RemoveAll(const std::string& path) = 0;
  // A regular file read to its end: Read with every byte; Missing when
  // nothing is at the path (or a directory on the way to it); Failed, with
  // the reason, for a link (never followed), anything but a regular file,
  // or a file that could not be opened or read to its end.
  virtual FileBytes ReadWholeFile(const std::string& path) = 0;
  // Writes the file whole or not at all: written aside, put on disk, then
  // renamed, the rename put on disk too.
  virtual Done WriteFileWhole(const std::string& path, const std::string& bytes) = 0;
  // Appends bytes to a file, made when missing, in one write, so that
  // appends made at the same time never mix, and puts them on disk (the
  // file's making too) before returning.
  virtual Done AppendDurably(const std::string& path, const std::string& bytes) = 0;
  // Writes bytes over a regular file, made or cut to their length (never
  // followed if a link), and not put on disk: for the files a run is given.
  virtual Done WriteRunFile(const std::string& path, const std::string& bytes) = 0;
  // What a symbolic link holds, as it is; empty when the path is no link or
  // that cannot be read.
  virtual std::string LinkTarget(const std::string& path) = 0;
  // The directory at the path and every one above it, as the system knows
  // them (see DirectoryChain).
  virtual DirectoryChain WayUp(const std::string& directory) = 0;
  // Makes a new empty directory among the system's temporary files, for
  // runs outside the contest and its results; its path, or empty when none
  // can be made, with *reason then naming where it was to be made and the
  // system's reason.
  virtual std::string MakeScratchDirectory(std::string* reason) = 0;
  // Runs a program to its end (or its time limit) with standard input empty;
  // returns once every process it left behind (whatever group or session)
  // has ended too, so that nothing of the run changes its files after.
  virtual RunOutcome Run(const RunRequest& request) = 0;

  // The path made absolute against the current directory.
  virtual std::string AbsolutePath(const std::string& path) = 0;
  // The program to run for a grader named on the command line: a path as it
  // is, a bare name looked up as the system's shell would; empty when it
  // cannot be run.
  virtual std::string FindProgram(const std::string& name) = 0;
  // The running program's own directory.
  virtual std::string OwnDirectory() = 0;
  // What keeps text from reaching a program's command line exactly as it
  // is, said as a reason; empty when nothing does (on Linux the bytes go as
  // they are).
  virtual std::string CommandLineFault(const std::string& text) {
    (void)text;
    return "";
  }
  virtual unsigned ProcessorCount() = 0;
  virtual bool OutputIsTerminal() = 0;
  // Whether an interrupt (Ctrl-C) has come since the start.
  virtual bool Interrupted() = 0;
  // The value of a variable of the environment; nothing when it is not set.
  virtual std::optional<std::string> Environment(const std::string& name) = 0;
  // The time of day: seconds since 1970-01-01 00:00 UTC.
  virtual long long WallClock() = 0;
  // Seconds since some fixed moment, for the progress line.
  virtual double Now() = 0;
  // Calls work(0) to work(count - 1) side by side, each on a thread of its
  // own (one the system gives no thread for on the caller's, once the
  // others have returned), and tick() on the caller's thread about five
  // times a second until every thread has returned.
  virtual void RunSideBySide(unsigned count, const std::function<void(unsigned)>& work,
                             const std::function<void()>& tick) = 0;
  virtual void WriteOutput(const std::string& text) = 0;
  virtual void WriteError(const std::string& text) = 0;
  // The separator between a directory and a name in the paths it shows.
  virtual char Separator() = 0;
};

// The check's scratch directories are named kScratchPrefix, the runner's
// process number as it writes it in decimal, '.', and six letters or
// digits, so that a runner finds what one killed at the check left. The
// owner's number of a name so made, else 0 (a name of anything else).
inline constexpr char kScratchPrefix[] = "ruv-grade-contest.";
inline unsigned long ScratchOwner(const std::string& name) {
  const std::string prefix = kScratchPrefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string rest = name.substr(prefix.size());
  const size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string::npos || dot > 9 || rest[0] == '0' ||
      rest.find_first_not_of("0123456789") != dot || rest.size() != dot + 7 ||
      rest.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
                             dot + 1) != std::string::npos) {
    return 0;
  }
  return std::stoul(rest.substr(0, dot));
}

}  // namespace ruv::contest
