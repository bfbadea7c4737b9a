@echo off
rem Grades a whole contest with ruv-grader.exe: every contestant on the ten
rem tests, one run of the grader per contestant and test, each in the
rem contestant's own results folder, which holds the test's reference answer
rem N.OUT, the contestant's output as ruv.out and the running PUNCTAJ.TXT.
rem grade-contest.sh does the same on Linux, with the same results.
rem
rem usage: grade-contest.bat GRADER [CONTEST_DIR [RESULTS_DIR]]
rem
rem CONTEST_DIR (default, also when empty: the example contest shipped with
rem this file) holds
rem   reference\0.OUT ... 9.OUT         the answers of the ten tests
rem   contestants\NAME\0.out ... 9.out  each contestant's outputs
rem Windows finds every name regardless of case, as the grader does.
rem
rem RESULTS_DIR (default: CONTEST_DIR\results) must not exist yet. It gets
rem   scores.csv     the score sheet: contestant, the ten tests' points, total
rem   totals.txt     the totals table
rem   problems.txt   every run not graded, and every output graded absent by
rem                  this loop (a link or not a regular file)
rem   contestants\NAME\PUNCTAJ.TXT      the contestant's score file
rem   contestants\NAME\0.txt ... 9.txt  what the grader printed for each test
rem The contest's own files are only read.
rem
rem Exit status: 0 when every run was graded; 1 when some run was not (see
rem problems.txt); 2 for bad usage or a contest that cannot be graded (then
rem nothing is graded and nothing is written).
rem
rem Names of files and folders are only ever used inside double quotes, and
rem a contestant's name reaches the grader's command line only once it has
rem been checked to hold nothing but letters, digits, '.', '_' and '-'.
setlocal enableextensions disabledelayedexpansion
set "me=%~n0"

if "%~1"=="/?" goto help
if "%~1"=="" goto usage
if not "%~4"=="" goto usage

rem The grader runs inside the results folders, so its path is made full;
rem a bare name is also looked up on the PATH.
set "grader=%~f1"
if not exist "%grader%" set "grader=%~$PATH:1"
if "%grader%"=="" goto nograder
for %%G in ("%grader%") do set "gattr=%%~aG"
if "%gattr:~0,1%"=="d" goto nograder

if not "%~2"=="" (
  set "contest=%~f2"
) else if exist "%~dp0contest\" (
  set "contest=%~dp0contest"
) else (
  set "contest=%~dp0..\share\ruv-grader\contest"
)
for %%C in ("%contest%") do set "contest=%%~fC"
set "probe=%contest%"
call :kind
if not "%kind%"=="dir" goto nocontest
if "%~3"=="" (
  set "results=%contest%\results"
) else (
  set "results=%~f3"
)

set "refdir=%contest%\reference"
set "cdir=%contest%\contestants"
set "scratch=%TEMP%\%me%-%RANDOM%%RANDOM%"
mkdir "%scratch%" 2>nul
if not exist "%scratch%\" (
  echo %me%: cannot make a scratch folder under "%TEMP%" 1>&2
  exit /b 2
)
set "precheck=%scratch%\precheck.txt"
set "list=%scratch%\names.txt"
type nul >"%precheck%"
type nul >"%list%"
set "badname=not a name the grader can be given (letters, digits, '.', '_' and '-', beginning with a letter or a digit, at most 125 characters)"

rem The whole contest is checked before the first run.
set "probe=%refdir%"
call :kind
set "refkind=%kind%"
set "probe=%cdir%"
call :kind
set "ckind=%kind%"
if not "%refkind%"=="dir" >>"%precheck%" echo   no reference directory
if not "%ckind%"=="dir" >>"%precheck%" echo   no contestants directory
if "%refkind%"=="dir" for %%T in (0 1 2 3 4 5 6 7 8 9) do call :checkreference %%T

rem The contestants in the order in which Windows lists folders: by name,
rem letters compared as capitals. A "for" sees no hidden or system folder,
rem so the folders are counted with "dir" as well. The folder is entered
rem first, so that the patterns need no quotes.
set count=0
set listed=0
set strays=0
set folders=0
if not "%ckind%"=="dir" goto checkresults
pushd "%cdir%"
for /d %%D in (*) do (
  set "entry=%%~nxD"
  call :checkcontestant
)
for %%F in (*) do (
  set "entry=%%~nxF"
  call :checkstray
)
popd
for /f "eol=/ delims=" %%D in ('dir /b /a:d "%cdir%" 2^>nul') do set /a folders+=1
if %listed% equ 0 >>"%precheck%" echo   no contestants
set /a seen=listed-strays
if %folders% gtr %seen% >>"%precheck%" echo   contestants: hidden or system folders, which this loop cannot see (attrib -h -s)

:checkresults
if exist "%results%" (
  >>"%precheck%" echo   results directory "%results%": exists already ^(remove it or name another^)
) else (
  for %%P in ("%results%\..") do set "probe=%%~fP"
  call :kind
)
if not exist "%results%" if not "%kind%"=="dir" >>"%precheck%" echo   results directory "%results%": its parent directory does not exist

for %%S in ("%precheck%") do if %%~zS gtr 0 goto refuse
mkdir "%results%" 2>nul
mkdir "%results%\contestants" 2>nul
set "probe=%results%\contestants"
call :kind
if not "%kind%"=="dir" (
  echo %me%: cannot make the results directory "%results%" 1>&2
  rmdir /s /q "%scratch%"
  exit /b 2
)

set "csv=%results%\scores.csv"
set "table=%results%\totals.txt"
set "problems=%results%\problems.txt"
type nul >"%problems%"
>"%csv%" echo contestant,test 0,test 1,test 2,test 3,test 4,test 5,test 6,test 7,test 8,test 9,total
>"%table%" echo contestant         0   1   2   3   4   5   6   7   8   9  total
set ungraded=0
set absent=0

echo grading %count% contestants on tests 0 to 9
set k=0
for /f "usebackq eol=/ delims=" %%N in ("%list%") do (
  set "name=%%N"
  call :contestant
)

echo == totals
type "%table%"
echo == problems
for %%S in ("%problems%") do if %%~zS equ 0 echo   none
for /f "usebackq eol=/ delims=" %%L in ("%problems%") do echo   %%L
echo runs not graded: %ungraded%; outputs graded absent by the loop: %absent%
rem A for variable is expanded after the line is read, so that no character
rem of the path can act on the command.
for %%R in ("%results%") do echo results: %%~R
rmdir /s /q "%scratch%"
if %ungraded% gtr 0 exit /b 1
exit /b 0

rem One reference answer, %1 the test.
:checkreference
set "probe=%refdir%\%1.OUT"
call :kind
if "%kind%"=="none" >>"%precheck%" echo   reference %1.OUT: missing
if "%kind%"=="dir" >>"%precheck%" echo   reference %1.OUT: not a regular file
exit /b 0

rem Sets kind to none, dir or file for the path in probe.
:kind
set "kind="
for %%F in ("%probe%") do set "kind=%%~aF"
if not defined kind (
  set "kind=none"
) else if "%kind:~0,1%"=="d" (
  set "kind=dir"
) else (
  set "kind=file"
)
exit /b 0

rem One folder in contestants, its name in entry. The grader prints the
rem first word of its command tail of 127 bytes, and this loop hands it the
rem name as it is.
:checkcontestant
set /a listed+=1
set "bad="
for /f "eol=/ delims=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-" %%X in ("%entry%") do if not "%%X"=="" set "bad=1"
set "first=%entry:~0,1%"
for /f "eol=/ delims=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789" %%X in ("%first%") do if not "%%X"=="" set "bad=1"
rem (Substrings are taken only from the start: a substring past the end of
rem a text is not always empty under Wine.)
if not "%entry:~0,125%"=="%entry%" set "bad=1"
if not defined bad goto goodname
>>"%precheck%" echo   contestant "%entry%": %badname%
exit /b 0
:goodname
set outputs=0
for %%T in (0 1 2 3 4 5 6 7 8 9) do if exist "%cdir%\%entry%\%%T.out" set /a outputs+=1
if %outputs% equ 0 >>"%precheck%" echo   contestant "%entry%": no outputs ^(0.out to 9.out^)
>>"%list%" echo %entry%
set /a count+=1
exit /b 0

rem One entry of contestants that is no folder, its name in entry.
:checkstray
set /a listed+=1
set /a strays+=1
>>"%precheck%" echo   contestant "%entry%": not a directory
exit /b 0

rem One contestant, its name in name: the ten tests, then its line of the
rem score sheet and of the totals table.
:contestant
set /a k+=1
set "work=%results%\contestants\%name%"
mkdir "%work%"
<nul set /p "=[%k%/%count%] %name% "
set "row=%name%"
set "line=%name%                "
set "line=%line:~0,16%"
if not "%name:~0,16%"=="%name%" set "line=%name%"
set total=0
set complete=yes
for %%T in (0 1 2 3 4 5 6 7 8 9) do call :grade %%T
if "%complete%"=="yes" (
  echo  %total%
) else (
  echo  incomplete
  set "total="
)
>>"%csv%" echo %row%,%total%
set "cell=       %total%"
if "%total%"=="" set "cell=      -"
>>"%table%" echo %line%%cell:~-7%
exit /b 0

rem One run, %1 the test, in the contestant's folder; then the run's mark
rem on the progress line and its cells.
:grade
set "t=%1"
call :run
if defined cell (
  <nul set /p "=."
  set /a total+=cell
) else (
  <nul set /p "=!"
  set complete=no
)
set "row=%row%,%cell%"
set "pad=    %cell%"
if not defined cell set "pad=   -"
set "line=%line%%pad:~-4%"
exit /b 0

rem Sets cell to the points of test t, or to nothing when the run was not
rem graded. An output that is a link or not a regular file is graded absent:
rem the grader gets no ruv.out.
:run
set "cell="
if exist "%work%\ruv.out" del /f /q "%work%\ruv.out"
if exist "%work%\%t%.OUT" del /f /q "%work%\%t%.OUT"
copy /y /b "%refdir%\%t%.OUT" "%work%\%t%.OUT" >nul 2>nul
if errorlevel 1 (
  >>"%problems%" echo %name% test %t%: not graded: the reference could not be copied
  set /a ungraded+=1
  exit /b 0
)
set "output=%cdir%\%name%\%t%.out"
set "why="
if not exist "%output%" goto runit
set "attr=---------"
for %%F in ("%output%") do set "attr=%%~aF"
if "%attr:~8,1%"=="l" (
  set "why=the output is a link"
) else if "%attr:~0,1%"=="d" (
  set "why=the output is not a regular file"
)
if defined why goto absent
copy /y /b "%output%" "%work%\ruv.out" >nul 2>nul
if errorlevel 1 (
  del /f /q "%work%\%t%.OUT"
  >>"%problems%" echo %name% test %t%: not graded: the output could not be read
  set /a ungraded+=1
  exit /b 0
)
set "attr=---------"
for %%F in ("%work%\ruv.out") do set "attr=%%~aF"
if "%attr:~8,1%"=="l" (
  del /f /q "%work%\ruv.out"
  set "why=the output is a link"
  goto absent
)
goto runit
:absent
>>"%problems%" echo %name% test %t%: graded absent: %why%
set /a absent+=1

:runit
call :scorelines before
pushd "%work%"
"%grader%" %t% %name% <nul >"%work%\%t%.txt"
set "status=%errorlevel%"
popd
if exist "%work%\ruv.out" del /f /q "%work%\ruv.out"
if exist "%work%\%t%.OUT" del /f /q "%work%\%t%.OUT"
call :scorelines after
set "score="
set /a expected=before+1
if %after% equ %expected% set "score=%lastline%"
if "%status%"=="0" if defined score (
  set "cell=%score%"
  exit /b 0
)
set "report=no report"
for /f "usebackq delims=" %%L in ("%work%\%t%.txt") do set "report=%%L"
set "head=%report%              "
if not "%head:~0,14%"=="Runtime error " set "report=no report"
set "left=no score line"
if defined score set "left=score line %score% not counted"
>>"%problems%" echo %name% test %t%: status %status%, %left%: %report%
set /a ungraded+=1
exit /b 0

rem Sets the variable %1 to the number of lines of the contestant's score
rem file, and lastline to its last line.
:scorelines
set "%1=0"
set "lastline="
if not exist "%work%\PUNCTAJ.TXT" exit /b 0
for /f "usebackq delims=" %%L in ("%work%\PUNCTAJ.TXT") do (
  set /a %1+=1
  set "lastline=%%L"
)
exit /b 0

:refuse
>&2 echo %me%: the contest cannot be graded, nothing was graded:
>&2 type "%precheck%"
rmdir /s /q "%scratch%"
exit /b 2

:help
echo usage: %me% GRADER [CONTEST_DIR [RESULTS_DIR]]
exit /b 0

:usage
>&2 echo usage: %me% GRADER [CONTEST_DIR [RESULTS_DIR]]
exit /b 2

:nograder
>&2 echo %me%: cannot run the grader "%~1"
exit /b 2

:nocontest
>&2 echo %me%: no contest directory "%contest%"
exit /b 2
