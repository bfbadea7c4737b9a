// A grader that never ends its run of test 3 for the contestant A12, for
// the contest runner's time limit under Wine. Every other run it grades as
// the grader grades an answer that is right, or a missing one: its verdict
// lines and a score line of the test's points (0 when absent); so the
// runner's check, which grades each reference against itself, passes.
// Every run first starts a copy of itself that waits for ever (given
// "linger"), a child that the runner must end with the run.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "grader/test_points.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "linger") == 0) {
    Sleep(INFINITE);
    return 0;
  }
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) > 0) {
    wchar_t line[MAX_PATH + 16];
    std::swprintf(line, MAX_PATH + 16, L"\"%ls\" linger", self);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (CreateProcessW(self, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &child)) {
      CloseHandle(child.hThread);
      CloseHandle(child.hProcess);
    }
  }
  if (argc < 3 || argv[1][0] < '0' || argv[1][0] > '9') return 2;
  const int test = argv[1][0] - '0';
  if (test == 3 && std::strcmp(argv[2], "A12") == 0) Sleep(INFINITE);
  int points = 0;
  // Standard output is in text mode: the line feed is written CR LF.
  if (GetFileAttributesA("ruv.out") == INVALID_FILE_ATTRIBUTES) {
    std::fputs("Fisierul de iesire ruv.out  ABSENT! - 0 puncte\n", stdout);
  } else {
    points = ruv::TestPoints[test];
    std::printf("CONCURENT: %s\nTESTUL %d CORECT - %d puncte\n", argv[2], test, points);
  }
  std::FILE* score = std::fopen("PUNCTAJ.TXT", "ab");
  if (score == nullptr) return 2;
  std::fprintf(score, "%d\r\n", points);
  return std::fclose(score) == 0 ? 0 : 2;
}
