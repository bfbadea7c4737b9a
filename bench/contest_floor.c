// The contest runner's floor in C: the work a grading of a whole contest
// cannot do without, in the fewest calls. For each contestant, J at a time
// (one thread each): a directory RESULTS/NAME, each reference copied into
// it, then for each test the contestant's output copied in as ruv.out (or
// the last one removed when there is none), the grader started there with
// posix_spawn (standard input /dev/null, standard output T.txt) and waited
// for; at the end the copies are removed. Nothing is checked, read back,
// logged or summed.
//
// usage: contest-floor GRADER CONTEST RESULTS J
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static const char* grader;
static const char* contest;
static const char* results;
static char** names;
static size_t count;
static atomic_size_t next;
static atomic_int failed;

static void Fail(const char* what, const char* path) {
  fprintf(stderr, "contest-floor: %s %s: %s\n", what, path, strerror(errno));
  atomic_store(&failed, 1);
}

// Copies from over to, made anew; false when from is not there.
static int Copy(const char* from, const char* to) {
  const int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return 0;
  const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) Fail("cannot make", to);
  char buffer[65536];
  ssize_t n;
  while (out >= 0 && (n = read(in, buffer, sizeof buffer)) > 0) {
    if (write(out, buffer, (size_t)n) != n) Fail("cannot write", to);
  }
  close(in);
  if (out >= 0) close(out);
  return 1;
}

static void Grade(const char* name) {
  char dir[2048], from[4096], to[4096], test[2] = "0", printed[8];
  snprintf(dir, sizeof dir, "%.1000s/%.1000s", results, name);
  if (mkdir(dir, 0755) != 0) Fail("cannot make", dir);
  for (int t = 0; t < 10; ++t) {
    snprintf(from, sizeof from, "%s/reference/%d.OUT", contest, t);
    snprintf(to, sizeof to, "%s/%d.OUT", dir, t);
    if (!Copy(from, to)) Fail("cannot read", from);
  }
  char output[4096];
  snprintf(output, sizeof output, "%s/ruv.out", dir);
  int given = 0;
  for (int t = 0; t < 10; ++t) {
    snprintf(from, sizeof from, "%s/contestants/%s/%d.out", contest, name, t);
    if (Copy(from, output)) {
      given = 1;
    } else if (given) {
      unlink(output);
      given = 0;
    }
    test[0] = (char)('0' + t);
    snprintf(printed, sizeof printed, "%d.txt", t);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir);
    posix_spawn_file_actions_addopen(&actions, 1, printed, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {(char*)grader, test, (char*)name, NULL};
    pid_t pid;
    const int r = posix_spawn(&pid, grader, &actions, NULL, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) {
      errno = r;
      Fail("cannot start", grader);
      continue;
    }
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  for (int t = 0; t < 10; ++t) {
    snprintf(to, sizeof to, "%s/%d.OUT", dir, t);
    unlink(to);
  }
  if (given) unlink(output);
}

static void* Work(void* unused) {
  (void)unused;
  for (size_t k; (k = atomic_fetch_add(&next, 1)) < count;) Grade(names[k]);
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: contest-floor GRADER CONTEST RESULTS J\n");
    return 2;
  }
  grader = argv[1];
  contest = argv[2];
  results = argv[3];
  const int jobs = atoi(argv[4]);
  char path[4096];
  snprintf(path, sizeof path, "%s/contestants", contest);
  DIR* d = opendir(path);
  if (d == NULL || mkdir(results, 0755) != 0) {
    Fail("cannot start in", results);
    return 2;
  }
  size_t room = 1024;
  names = malloc(room * sizeof *names);
  for (struct dirent* e; (e = readdir(d)) != NULL;) {
    if (e->d_name[0] == '.') continue;
    if (count == room) names = realloc(names, (room *= 2) * sizeof *names);
    names[count++] = strdup(e->d_name);
  }
  closedir(d);
  pthread_t threads[1024];
  const int n = jobs < 1 ? 1 : jobs > 1024 ? 1024 : jobs;
  for (int i = 0; i < n; ++i) pthread_create(&threads[i], NULL, Work, NULL);
  for (int i = 0; i < n; ++i) pthread_join(threads[i], NULL);
  return atomic_load(&failed) ? 1 : 0;
}
