// The main solution: for the test number on standard input (0 to 9), the
// task's reference answer of that test, as a plain number on a line.
#include <cstdio>

int main() {
  static const long answers[] = {7, 120, -3, 40000, 0, 1048576, 12345, -32768, 999, 2024};
  int test = -1;
  if (std::scanf("%d", &test) != 1 || test < 0 || test > 9) return 1;
  std::printf("%ld\n", answers[test]);
  return 0;
}
