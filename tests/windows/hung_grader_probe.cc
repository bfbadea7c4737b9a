// A grader that never ends its run of test 3, for the contest runner's time
// limit under Wine: every other test it grades absent, as the grader grades
// a missing output, with its verdict line and a score line of 0. Every run
// first starts a copy of itself that waits for ever (given "linger"), a
// child that the runner must end with the run.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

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
  if (argc > 1 && std::strcmp(argv[1], "3") == 0) {
    Sleep(INFINITE);
  }
  // Standard output is in text mode: the line feed is written CR LF.
  std::fputs("Fisierul de iesire ruv.out  ABSENT! - 0 puncte\n", stdout);
  std::FILE* score = std::fopen("PUNCTAJ.TXT", "ab");
  if (score == nullptr) return 2;
  std::fputs("0\r\n", score);
  return std::fclose(score) == 0 ? 0 : 2;
}
