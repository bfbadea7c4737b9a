// How a name is matched against the names of a directory when it is not
// there as spelled: the rule the POSIX host uses for the grader's files, and
// the contest runner for a contest's files, so that both find the same one.
#pragma once

namespace ruv {

// Whether two names are equal when ASCII letters are compared regardless of
// case; every other byte must be equal as it is.
bool SameNameIgnoringCase(const char* a, const char* b);

// Whether candidate is the one meant rather than best, both being equal to
// the name looked for ignoring case: the first in byte order wins.
bool PrefersName(const char* candidate, const char* best);

}  // namespace ruv
