#!/bin/sh
# Grades every contestant of a contest on the ten tests, the way a contest
# operator's batch loop runs the grader: once per contestant and test, in
# the contestant's own work directory, which holds the reference answer
# N.OUT, the contestant's output as ruv.out and the running PUNCTAJ.TXT.
#
# usage: grade-contest.sh GRADER [CONTEST_DIR]
#
# CONTEST_DIR (default: the "contest" directory next to this script) holds
#   reference/0.OUT ... reference/9.OUT      the answers of the ten tests
#   contestants/NAME/0.out ... NAME/9.out    each contestant's outputs;
#                                            a missing one is graded absent
# Everything happens in a scratch copy; the contest files are only read.
set -eu

usage() {
  echo "usage: $0 GRADER [CONTEST_DIR]" >&2
  exit 2
}

if [ "$#" -lt 1 ] || [ "$#" -gt 2 ]; then usage; fi

# The grader runs from inside the work directories, so a path to it must
# not be relative.
grader=$1
case $grader in
  /*) ;;
  */*) grader=$(cd "$(dirname -- "$grader")" && pwd)/$(basename -- "$grader") ;;
esac
if ! command -v "$grader" >/dev/null 2>&1; then
  echo "$0: cannot run the grader '$1'" >&2
  exit 2
fi

contest=${2:-$(dirname -- "$0")/contest}
if [ ! -d "$contest/reference" ] || [ ! -d "$contest/contestants" ]; then
  echo "$0: '$contest' holds no reference/ and contestants/ directories" >&2
  exit 2
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/grade-contest.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
trap 'exit 130' INT TERM

# Shows a text file's lines with their line ends spelled out, so that the
# grader's CR LF can be seen.
show_line_ends() {
  awk '{ end = sub(/\r$/, "") ? "\\r\\n" : "\\n"; print "    " $0 end }' "$1"
}

# Adds up the points lines of a score file.
total_points() {
  awk '{ sub(/\r$/, ""); sum += $1 } END { print sum + 0 }' "$1"
}

summary=
for dir in "$contest"/contestants/*/; do
  [ -d "$dir" ] || continue
  name=$(basename -- "$dir")
  work=$scratch/$name
  mkdir -p -- "$work"

  echo "== $name"
  for test in 0 1 2 3 4 5 6 7 8 9; do
    reference=$contest/reference/$test.OUT
    if [ ! -f "$reference" ]; then
      echo "$0: missing reference answer $reference" >&2
      exit 1
    fi
    cp -- "$reference" "$work/$test.OUT"
    if [ -f "$dir$test.out" ]; then
      cp -- "$dir$test.out" "$work/ruv.out"
    else
      rm -f -- "$work/ruv.out"
    fi

    status=0
    verdict=$(cd "$work" && "$grader" "$test" "$name" </dev/null) || status=$?

    echo "  test $test:"
    if [ -n "$verdict" ]; then
      printf '%s\n' "$verdict" | tr -d '\r' | sed 's/^/    /'
    fi
    if [ "$status" -ne 0 ]; then
      echo "    (exit status $status)"
    fi
  done

  score=$work/PUNCTAJ.TXT
  if [ -f "$score" ]; then
    echo "  PUNCTAJ.TXT:"
    show_line_ends "$score"
    total=$(total_points "$score")
  else
    echo "  PUNCTAJ.TXT: none"
    total=0
  fi
  echo "  total: $total"
  echo
  summary="$summary$(printf '%-12s %3s' "$name" "$total")
"
done

echo "== totals"
printf '%s' "$summary" | sed 's/^/  /'
