@echo off
rem Grades every contestant of a contest on the ten tests, the way a contest
rem operator's batch loop runs the grader on Windows: once per contestant and
rem test, in the contestant's own work folder, which holds the reference
rem answer N.OUT, the contestant's output as ruv.out and the running
rem PUNCTAJ.TXT.
rem
rem usage: grade-contest.bat GRADER [CONTEST_DIR]
rem
rem CONTEST_DIR (default: the "contest" folder next to this file) holds
rem   reference\0.OUT ... reference\9.OUT      the answers of the ten tests
rem   contestants\NAME\0.out ... NAME\9.out    each contestant's outputs;
rem                                            a missing one is graded absent
rem Everything happens in a scratch folder under %TEMP%; the contest files
rem are only read.
setlocal enableextensions

if "%~1"=="" goto usage
if not "%~3"=="" goto usage
set "grader=%~f1"
if not exist "%grader%" (
  echo %~nx0: cannot find the grader "%~1" 1>&2
  exit /b 2
)
set "contest=%~dp0contest"
if not "%~2"=="" set "contest=%~f2"
if not exist "%contest%\reference\" goto nocontest
if not exist "%contest%\contestants\" goto nocontest
for %%T in (0 1 2 3 4 5 6 7 8 9) do (
  if not exist "%contest%\reference\%%T.OUT" (
    echo %~nx0: missing reference answer %contest%\reference\%%T.OUT 1>&2
    exit /b 1
  )
)

set "scratch=%TEMP%\grade-contest-%RANDOM%%RANDOM%"
mkdir "%scratch%"
if not exist "%scratch%\" exit /b 1
set "summary=%scratch%\totals.txt"
type nul > "%summary%"

rem The folder is entered first, so that "for /d" needs no quoted pattern.
pushd "%contest%\contestants"
for /d %%D in (*) do call :contestant "%%~fD" "%%~nxD"
popd

echo == totals
type "%summary%"
rmdir /s /q "%scratch%"
exit /b 0

rem One contestant: the ten tests, then the score file and its total.
:contestant
set "answers=%~1"
set "name=%~2"
set "work=%scratch%\%name%"
mkdir "%work%"
echo == %name%
for %%T in (0 1 2 3 4 5 6 7 8 9) do call :grade %%T
set /a total=0
if exist "%work%\PUNCTAJ.TXT" (
  call :score
) else (
  echo   PUNCTAJ.TXT: none
)
echo   total: %total%
echo.
>> "%summary%" echo   %name% %total%
exit /b 0

rem One test of the contestant, in the contestant's work folder.
:grade
copy /y "%contest%\reference\%1.OUT" "%work%\%1.OUT" >nul
if exist "%work%\ruv.out" del /q "%work%\ruv.out"
if exist "%answers%\%1.out" copy /y "%answers%\%1.out" "%work%\ruv.out" >nul
echo   test %1:
pushd "%work%"
"%grader%" %1 %name% <nul
set "status=%errorlevel%"
popd
if not "%status%"=="0" echo   ^(exit status %status%^)
exit /b 0

rem The score file as it stands, and the sum of its points lines.
:score
echo   PUNCTAJ.TXT:
type "%work%\PUNCTAJ.TXT"
for /f "usebackq" %%P in ("%work%\PUNCTAJ.TXT") do set /a total+=%%P
exit /b 0

:usage
echo usage: %~nx0 GRADER [CONTEST_DIR] 1>&2
exit /b 2

:nocontest
echo %~nx0: "%contest%" holds no reference\ and contestants\ folders 1>&2
exit /b 2
