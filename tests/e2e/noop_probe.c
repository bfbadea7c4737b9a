/* A program that does nothing: the smallest stack a statically linked C
   program starts with is the smallest the grader is held to. */
int main(void) { return 0; }
