#!/bin/sh
# Grades a whole contest with ruv-grader: every contestant on the ten tests,
# one run of the grader per contestant and test, each in the contestant's
# own results directory, which holds the test's reference answer N.OUT, the
# contestant's output as ruv.out and the running PUNCTAJ.TXT. Installed with
# the grader as ruv-grade-contest; examples/grade-contest.bat does the same
# on Windows, with the same results.
#
# usage: grade-contest.sh GRADER [CONTEST_DIR [RESULTS_DIR]]
#
# CONTEST_DIR (default, also when empty: the example contest shipped with
# this script) holds
#   reference/0.OUT ... 9.OUT         the answers of the ten tests
#   contestants/NAME/0.out ... 9.out  each contestant's outputs
# Every name is found as the grader finds its files: as spelled, else the
# first entry in byte order whose name is equal ignoring ASCII case.
#
# RESULTS_DIR (default: CONTEST_DIR/results) must not exist yet. It gets
#   scores.csv     the score sheet: contestant, the ten tests' points, total
#   totals.txt     the totals table
#   problems.txt   every run not graded, and every output graded absent by
#                  this loop (a link or not a regular file)
#   contestants/NAME/PUNCTAJ.TXT      the contestant's score file
#   contestants/NAME/0.txt ... 9.txt  what the grader printed for each test
# The contest's own files are only read.
#
# Exit status: 0 when every run was graded; 1 when some run was not (see
# problems.txt); 2 for bad usage or a contest that cannot be graded (then
# nothing is graded and nothing is written).
set -u
LC_ALL=C
export LC_ALL

me=$(basename -- "$0" .sh)
usage="usage: $me GRADER [CONTEST_DIR [RESULTS_DIR]]"

case ${1:-} in
  -h | --help)
    echo "$usage"
    exit 0
    ;;
esac
if [ "$#" -lt 1 ] || [ "$#" -gt 3 ]; then
  echo "$usage" >&2
  exit 2
fi

# The grader runs inside the results directories, so its path is made
# absolute; a bare name is looked up on the PATH.
case $1 in
  */*) grader=$(cd -- "$(dirname -- "$1")" 2>/dev/null && pwd)/$(basename -- "$1") ;;
  *) grader=$(command -v -- "$1" 2>/dev/null) || grader= ;;
esac
case $grader in
  /*) ;;
  ?*) grader=$(pwd)/$grader ;;
esac
if [ -z "$grader" ] || [ ! -f "$grader" ] || [ ! -x "$grader" ]; then
  echo "$me: cannot run the grader '$1'" >&2
  exit 2
fi

here=$(dirname -- "$0")
if [ -n "${2:-}" ]; then
  contest=$2
elif [ -d "$here/contest" ]; then
  contest=$here/contest
else
  contest=$here/../share/ruv-grader/contest
fi
if ! contest=$(cd -- "$contest" 2>/dev/null && pwd); then
  echo "$me: no contest directory '${2:-$contest}'" >&2
  exit 2
fi
results=${3:-$contest/results}
case $results in
  /*) ;;
  *) results=$(pwd)/$results ;;
esac

# A glob that matches NAME in either case, letter by letter.
either_case() {
  printf '%s\n' "$1" | awk '{
    for (i = 1; i <= length($0); i++) {
      c = substr($0, i, 1); u = toupper(c); l = tolower(c)
      printf "[%s]", (u == l ? c : u l)
    }
    print ""
  }'
}

# Sets found to the entry of directory $1 named $2 as spelled, else to the
# first in byte order whose name is $2 ignoring case ($3, from either_case),
# else to nothing.
lookup() {
  found=
  if [ -e "$1/$2" ] || [ -h "$1/$2" ]; then
    found=$2
    return
  fi
  for candidate in "$1"/$3; do
    # An unmatched glob stays as it is: no entry matched.
    [ "$candidate" = "$1/$3" ] && return
    if [ -e "$candidate" ] || [ -h "$candidate" ]; then
      found=${candidate##*/}
      return
    fi
  done
}

# A name as it may be shown: bytes that do not print become '?'.
shown() { printf '%s' "$1" | tr -c '!-~ ' '?'; }

bad_name="not a name the grader can be given (letters, digits, '.', '_' and '-', beginning with a letter or a digit, at most 125 characters)"
problems=
problem() {
  problems="$problems  $1
"
}

# The whole contest is checked before the first run.
lookup "$contest" reference "$(either_case reference)"
refdir=$contest/$found
lookup "$contest" contestants "$(either_case contestants)"
cdir=$contest/$found
[ -d "$refdir" ] && [ -n "${refdir##*/}" ] || problem "no reference directory"
[ -d "$cdir" ] && [ -n "${cdir##*/}" ] || problem "no contestants directory"

tests="0 1 2 3 4 5 6 7 8 9"
for t in $tests; do
  eval "pattern_$t=\$(either_case $t.out)"
done
pattern() { eval "pattern=\$pattern_$1"; }

if [ -d "$refdir" ]; then
  for t in $tests; do
    pattern "$t"
    lookup "$refdir" "$t.OUT" "$pattern"
    if [ -z "$found" ]; then
      problem "reference $t.OUT: missing"
    elif [ ! -f "$refdir/$found" ]; then
      problem "reference $t.OUT: not a regular file"
    else
      eval "reference_$t=\$found"
    fi
  done
fi

# The contestants in the order of their names with letters compared as
# capitals, the order in which Windows lists folders: first every directory,
# then every other entry.
nl='
'
names=
count=0
if [ -d "$cdir" ]; then
  all=
  for entry in "$cdir"/* "$cdir"/.[!.]* "$cdir"/..?*; do
    [ -e "$entry" ] || [ -h "$entry" ] || continue
    name=${entry##*/}
    case $name in
      *"$nl"*) problem "contestant \"$(shown "$name")\": $bad_name" ;;
      *) all="$all$name$nl" ;;
    esac
  done
  [ -n "$all" ] || problem "no contestants"
  sorted=$(printf '%s' "$all" | sort -f)
  # Names are read one a line, never split or expanded as globs.
  while IFS= read -r name <&3; do
    entry=$cdir/$name
    [ -d "$entry" ] || continue
    # The grader prints the first word of its command tail of 127 bytes, and
    # the batch loop hands it the name as it is.
    case $name in
      [!A-Za-z0-9]* | *[!A-Za-z0-9._-]*) valid=no ;;
      *) valid=yes ;;
    esac
    [ "${#name}" -le 125 ] || valid=no
    if [ "$valid" = no ]; then
      problem "contestant \"$(shown "$name")\": $bad_name"
      continue
    fi
    outputs=0
    for t in $tests; do
      pattern "$t"
      lookup "$entry" "$t.out" "$pattern"
      [ -n "$found" ] && outputs=$((outputs + 1))
    done
    [ "$outputs" -gt 0 ] || problem "contestant \"$name\": no outputs (0.out to 9.out)"
    names="$names$name$nl"
    count=$((count + 1))
  done 3<<END
$sorted
END
  while IFS= read -r name <&3; do
    [ -d "$cdir/$name" ] || problem "contestant \"$(shown "$name")\": not a directory"
  done 3<<END
$sorted
END
fi

if [ -e "$results" ] || [ -h "$results" ]; then
  problem "results directory \"$results\": exists already (remove it or name another)"
elif [ ! -d "$(dirname -- "$results")" ]; then
  problem "results directory \"$results\": its parent directory does not exist"
fi

if [ -n "$problems" ]; then
  {
    echo "$me: the contest cannot be graded, nothing was graded:"
    printf '%s' "$problems"
  } >&2
  exit 2
fi
if ! mkdir -- "$results" || ! mkdir -- "$results/contestants"; then
  echo "$me: cannot make the results directory \"$results\"" >&2
  exit 2
fi

trap 'printf "\n%s: interrupted; the results so far are in %s\n" "$me" "$results" >&2; exit 130' INT TERM

# Lines of a file; 0 when it does not exist.
lines() {
  if [ -f "$1" ]; then
    n=$(wc -l <"$1")
    echo $((n))
  else
    echo 0
  fi
}

csv=$results/scores.csv
table=$results/totals.txt
problems_file=$results/problems.txt
: >"$problems_file"
printf 'contestant,test 0,test 1,test 2,test 3,test 4,test 5,test 6,test 7,test 8,test 9,total\r\n' >"$csv"
{
  printf '%-16s' contestant
  for t in $tests; do printf '%4s' "$t"; done
  printf '%7s\n' total
} >"$table"

ungraded=0
absent=0
note() {
  echo "$1" >>"$problems_file"
}

# One run: test $t of contestant $name in $work. Sets cell to the points, or
# to nothing when the run was not graded.
grade() {
  cell=
  rm -f -- "$work/ruv.out" "$work/$t.OUT"
  eval "reference=\$refdir/\$reference_$t"
  if ! cp -- "$reference" "$work/$t.OUT"; then
    note "$name test $t: not graded: the reference could not be copied"
    ungraded=$((ungraded + 1))
    return
  fi
  pattern "$t"
  lookup "$cdir/$name" "$t.out" "$pattern"
  # An output that is a link or not a regular file is graded absent: the
  # grader gets no ruv.out. The copy keeps a link a link, so that no link
  # swapped in after the check is followed either.
  if [ -n "$found" ]; then
    output=$cdir/$name/$found
    why=
    if [ -h "$output" ]; then
      why="the output is a link"
    elif [ ! -f "$output" ]; then
      why="the output is not a regular file"
    elif ! cp -P -- "$output" "$work/ruv.out"; then
      rm -f -- "$work/$t.OUT"
      note "$name test $t: not graded: the output could not be read"
      ungraded=$((ungraded + 1))
      return
    elif [ -h "$work/ruv.out" ] || [ ! -f "$work/ruv.out" ]; then
      rm -f -- "$work/ruv.out"
      why="the output is a link"
    fi
    if [ -n "$why" ]; then
      note "$name test $t: graded absent: $why"
      absent=$((absent + 1))
    fi
  fi

  before=$(lines "$work/PUNCTAJ.TXT")
  status=0
  (cd -- "$work" && exec "$grader" "$t" "$name") </dev/null >"$work/$t.txt" || status=$?
  rm -f -- "$work/ruv.out" "$work/$t.OUT"
  after=$(lines "$work/PUNCTAJ.TXT")

  score=
  if [ "$after" -eq $((before + 1)) ]; then
    score=$(tail -n 1 "$work/PUNCTAJ.TXT" | tr -d '\r')
  fi
  if [ "$status" -eq 0 ] && [ -n "$score" ]; then
    cell=$score
    return
  fi
  report=$(tail -n 1 "$work/$t.txt" | tr -d '\r')
  case $report in
    "Runtime error "*) ;;
    *) report="no report" ;;
  esac
  if [ -n "$score" ]; then
    left="score line $score not counted"
  else
    left="no score line"
  fi
  note "$name test $t: status $status, $left: $report"
  ungraded=$((ungraded + 1))
}

echo "grading $count contestants on tests 0 to 9"
k=0
IFS='
'
for name in $names; do
  IFS=' '
  k=$((k + 1))
  work=$results/contestants/$name
  mkdir -- "$work"
  printf '[%d/%d] %s ' "$k" "$count" "$name"
  row=$name
  line=$(printf '%-16s' "$name")
  total=0
  complete=yes
  for t in $tests; do
    grade
    if [ -n "$cell" ]; then
      printf .
      total=$((total + cell))
    else
      printf '!'
      complete=no
    fi
    row="$row,$cell"
    line="$line$(printf '%4s' "${cell:--}")"
  done
  if [ "$complete" = yes ]; then
    printf ' %s\n' "$total"
  else
    printf ' incomplete\n'
    total=
  fi
  printf '%s,%s\r\n' "$row" "$total" >>"$csv"
  printf '%s%7s\n' "$line" "${total:--}" >>"$table"
done
IFS=' '

echo "== totals"
cat "$table"
echo "== problems"
if [ -s "$problems_file" ]; then
  sed 's/^/  /' "$problems_file"
else
  echo "  none"
fi
echo "runs not graded: $ungraded; outputs graded absent by the loop: $absent"
echo "results: $results"
[ "$ungraded" -eq 0 ]
