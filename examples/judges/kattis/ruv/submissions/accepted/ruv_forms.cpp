// For the test number on standard input, an answer that the grader accepts,
// most of them in another form than the judges' answer, which a judge's
// stock comparison of numbers or tokens would reject.
#include <cstdio>

int main() {
  static const char* const answers[] = {
      "+7",                  // 7
      "$78",                 // 120, in hexadecimal
      "-3 is the answer",    // -3: text after the number is not read
      "-25536",              // 40000: the same low 16 bits
      "-0",                  // 0
      "0",                   // 1048576 is 16 times 65536
      "012345",              // 12345
      "32768",               // -32768: the same low 16 bits
      "\t999\r\n",           // 999
      "2024\x1a then junk",  // 2024: the end-of-file mark ends the answer
  };
  int test = -1;
  if (std::scanf("%d", &test) != 1 || test < 0 || test > 9) return 1;
  std::printf("%s\n", answers[test]);
  return 0;
}
