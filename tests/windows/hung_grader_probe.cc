// A grader that never ends its run of test 3, for the contest runner's time
// limit under Wine: every other test it grades absent, as the grader grades
// a missing output, with its verdict line and a score line of 0.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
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
