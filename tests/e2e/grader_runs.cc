// Running the grader as a process.
#include "grader_runs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace ruv::testing {

using Clock = std::chrono::steady_clock;

std::string Crlf(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The code is padded with zeros to three decimal digits and the place to four uppercase
// hexadecimal ones: Report(5, 0x0097) gives "Runtime error 005 at 0000:0097." and a line end.
std::string Report(int code, unsigned place) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at 0000:%04X.\r\n", code, place);
  return line;
}

std::string Correct(const std::string& name, int test, int points) {
  return Crlf({"CONCURENT: " + name, "TESTUL " + std::to_string(test) + " CORECT - " +
                                         std::to_string(points) + " puncte"});
}

std::string Incorrect(int test, int got, int expected) {
  return Crlf({"Test " + std::to_string(test) + " INCORECT 0 puncte",
               "Nr obtinut    Tu:" + std::to_string(got),
               "              OK:" + std::to_string(expected)});
}

std::vector<std::string> GraderCommand() { return CommandFrom("RUV_GRADER", RUV_GRADER_PATH); }

bool OnWindows() {
  const char* host = std::getenv("RUV_GRADER_HOST");
  return host != nullptr && std::string(host) == "windows";
}

std::string WindowsGraderPath() {
  // The path is the command's last word, after any prefix such as wine. Wine maps drive Z: to the
  // Unix root, so /b/grader.exe becomes Z:\b\grader.exe.
  std::string path = "Z:" + fs::absolute(GraderCommand().back()).string();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::vector<std::string> WindowsCommand(std::initializer_list<std::string> words) {
  std::vector<std::string> command = GraderCommand();
  // Dropping the grader's path leaves just the prefix, to which the given words are added; a
  // command of one word leaves nothing before them.
  command.pop_back();
  command.insert(command.end(), words);
  return command;
}

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "status " << o.status << ", signal " << o.killedBy << ", output \"" << o.out << "\"";
}

namespace {

Outcome RunGraderOnce(const fs::path& dir, const RunOptions& options) {
  Outcome outcome;
  // The wrapper goes first, so that it receives the command and the arguments after it as words of
  // its own.
  std::vector<std::string> words = options.wrapper;
  for (const std::string& w : options.command.empty() ? GraderCommand() : options.command) {
    words.push_back(w);
  }
  for (const std::string& a : options.args) words.push_back(a);

  int inputFd = -1;
  int heldPipe[2] = {-1, -1};
  if (options.inputHeldOpen) {
    // The write end stays open here until the run is over, so a read by the program blocks instead
    // of meeting the end of input.
    if (pipe2(heldPipe, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    inputFd = heldPipe[0];
  } else if (options.input) {
    FILE* file = std::tmpfile();
    if (file == nullptr) {
      ADD_FAILURE() << "tmpfile: " << std::strerror(errno);
      return outcome;
    }
    // The duplicate, numbered 3 or higher to keep clear of the standard handles, keeps the unnamed
    // temporary file alive after fclose.
    inputFd = fcntl(fileno(file), F_DUPFD_CLOEXEC, 3);
    std::fclose(file);
    if (write(inputFd, options.input->data(), options.input->size()) !=
        static_cast<ssize_t>(options.input->size())) {
      ADD_FAILURE() << "cannot fill the input";
    }
    // The program inherits this file offset, which the write left at the end; without the rewind
    // it would find its input empty.
    lseek(inputFd, 0, SEEK_SET);
  }

  int outputFd = -1;
  int capture[2] = {-1, -1};
  if (!options.outputPath.empty()) {
    outputFd = open(options.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (outputFd < 0) ADD_FAILURE() << "cannot open " << options.outputPath;
  } else {
    if (pipe2(capture, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    outputFd = capture[1];
    if (options.outputReaderGone) {
      close(capture[0]);
      // With -1 here the loop below skips reading, and the later closes leave this end alone.
      capture[0] = -1;
    }
  }

  const pid_t pid = StartProgram({.words = words,
                                  .dir = dir,
                                  .input = inputFd,
                                  .output = outputFd,
                                  .error = STDERR_FILENO,
                                  .environment = options.environment,
                                  .limit = options.limit,
                                  .blocked = options.blocked,
                                  .alarmEveryMicroseconds = options.alarmEveryMicroseconds});
  // This copy of the write end must go before the loop: while it is open, the read end never
  // reports end of file and the loop would not finish.
  if (capture[1] >= 0) close(capture[1]);
  if (!options.outputPath.empty() && outputFd >= 0) close(outputFd);
  // A failed start returns the default outcome: status -1, no signal and no output.
  if (pid < 0) {
    if (capture[0] >= 0) close(capture[0]);
    if (heldPipe[1] >= 0) close(heldPipe[1]);
    if (inputFd >= 0) close(inputFd);
    return outcome;
  }

  const auto start = Clock::now();
  // Signal 0 means that none was asked for, so it counts as sent already.
  bool signalSent = options.signal == 0;
  bool killed = false;
  bool outputOpen = capture[0] >= 0;
  int waitStatus = 0;
  for (;;) {
    if (!signalSent && fs::exists(dir / options.signalWhenExists)) {
      // Give the grader a moment to reach its blocking read.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      kill(pid, options.signal);
      signalSent = true;
    }
    if (!killed && Clock::now() - start > options.deadline) {
      ADD_FAILURE() << "the grader did not end in time";
      kill(pid, SIGKILL);
      // The loop goes on after the kill so that the process is still waited for; the flag keeps
      // the failure from being reported twice.
      killed = true;
    }
    if (outputOpen) {
      pollfd ready{capture[0], POLLIN, 0};
      // The 20 ms limit lets a silent program still get its signal and meet its deadline.
      if (poll(&ready, 1, 20) > 0) {
        char chunk[4096];
        const ssize_t n = read(capture[0], chunk, sizeof chunk);
        if (n > 0) {
          outcome.out.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          outputOpen = false;
        }
      }
      // The process is not waited for until its output has ended, so text left in the pipe at its
      // exit is still collected.
      continue;
    }
    if (Ended(pid, waitStatus, outcome.maxRssKb)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(waitStatus)) outcome.status = WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) outcome.killedBy = WTERMSIG(waitStatus);

  // The offset is shared with the program, so it shows how far the program read: 4 after it took 4
  // bytes of 10. It must be taken before the close below.
  if (options.input && !options.inputHeldOpen) outcome.inputConsumed = lseek(inputFd, 0, SEEK_CUR);
  if (capture[0] >= 0) close(capture[0]);
  if (heldPipe[1] >= 0) close(heldPipe[1]);
  if (inputFd >= 0) close(inputFd);
  return outcome;
}

// Now and then Wine cannot lay out a new process ("failed to map the shared
// user data") and ends it with 1 before the program runs. The grader never
// ends with 1 having printed nothing, so such a run is made again.
bool WineFailedToStart(const Outcome& outcome, const RunOptions& options) {
  if (!OnWindows() || outcome.status != 1 || !options.command.empty()) return false;
  return options.outputPath.empty()
             ? outcome.out.empty()
             : !fs::exists(options.outputPath) || fs::file_size(options.outputPath) == 0;
}

}  // namespace

Outcome RunGrader(const fs::path& dir, const RunOptions& options) {
  Outcome outcome = RunGraderOnce(dir, options);
  // At most four runs are made, and the last outcome is returned even if that run failed to start
  // as well. The directory is not reset between them.
  for (int tries = 1; tries < 4 && WineFailedToStart(outcome, options); ++tries) {
    outcome = RunGraderOnce(dir, options);
  }
  return outcome;
}

Scratch::Scratch() {
  fs::create_directory(work());
  // Another user must be able to reach the work directory.
  fs::permissions(work(), fs::perms(0755));
}

void Scratch::Put(const std::string& name, const std::string& bytes) const {
  WriteBytes(work() / name, bytes);
}

void Scratch::PutAll(const Files& files) const {
  // The map is sorted by name, so a directory's entry comes before entries inside it.
  for (const auto& [name, bytes] : files) {
    if (bytes == DirectoryMark) {
      fs::create_directory(work() / name);
    } else {
      Put(name, bytes);
    }
  }
}

Files Scratch::Contents() const {
  Files files;
  for (const fs::directory_entry& entry : fs::directory_iterator(work())) {
    const std::string name = entry.path().filename().string();
    // Subdirectories are not entered, and links are followed: a link to a directory shows as the
    // mark, a link to a file as that file's bytes.
    files[name] = entry.is_directory() ? DirectoryMark : ReadBytes(entry.path());
  }
  return files;
}

// The map is taken by value, so the caller's own stays as it was; a name already present gets the
// new bytes.
Files With(Files files, const std::string& name, const std::string& bytes) {
  files[name] = bytes;
  return files;
}

}  // namespace ruv::testing
