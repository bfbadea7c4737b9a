// The input validator: each test's input is the test's number, one digit
// from 0 to 9, alone on one line ended by a line feed. Exit 42 when the
// input on standard input is that, 43 when it is not.
#include <cstdio>

int main() {
  const int digit = std::getchar();
  const bool valid =
      digit >= '0' && digit <= '9' && std::getchar() == '\n' && std::getchar() == EOF;
  return valid ? 42 : 43;
}
