// The coverage build's way out of a program. The hosts end a process by a
// raw _exit, which writes no coverage data; the coverage build links each
// program with -Wl,--wrap=_exit, so that every _exit of the host comes here
// first and the data of the run is written as a normal exit would.
extern "C" {

void __gcov_dump(void);
[[noreturn]] void __real__exit(int status);

[[noreturn]] void __wrap__exit(int status) {
  __gcov_dump();
  __real__exit(status);
}
}
