# The checkers: one row each, the one list that the build and the tests
# read. A row names the checker by its entry point, src/main/NAME_main.cc;
# its program is ruv-NAME (with - for _), its command in the tests comes
# from the environment variable RUV_NAME in capitals, else the built one.
#
#   WINDOWS         the Windows build makes it too
#   SINGLE_SOURCE   it is also made as one source file (and that is tested)
#   OUTPUT_ON_STANDARD_INPUT  the contestant's output comes on standard
#                   input, not as a word of the call
#   OUTCOME_ON_STANDARD_OUTPUT  its verdict is written to standard output,
#                   so a failed write there is the judge's failure
#   CALLS_FILTERED  its judges may run it under a filter of system calls:
#                   it makes only the calls of DMOJ's allow list, which
#                   tests/e2e/checkers_sandbox_test.cc holds it to
#   MESSAGE         where its message line goes when it is called with the
#                   words of ARGS: standard_error or standard_output (the
#                   failure of an answer that may not be read is looked
#                   for there)
#   ARGS            its words in order, each one of input, output, answer,
#                   feedback (a directory)
#   STATUSES        its exit status for an accepted answer, a wrong answer,
#                   an output with no number, and a failure of the judge's
#                   side, in that order (the order of the checkers' Judgement)
#   PROTOCOL        the protocol whose messages the tests check
#
# A new checker is a row here, its files in src/checker/ (its .cc in the
# ruv-checker library of CMakeLists.txt) and src/main/, and its tests:
# docs/building.md ("Making a change") names every file it touches.

set(RUV_CHECKER_ROWS)

function(ruv_checker name)
  cmake_parse_arguments(PARSE_ARGV 1 row
    "WINDOWS;SINGLE_SOURCE;OUTPUT_ON_STANDARD_INPUT;OUTCOME_ON_STANDARD_OUTPUT;CALLS_FILTERED"
    "PROTOCOL;MESSAGE" "ARGS;STATUSES")
  list(LENGTH row_STATUSES count)
  if(NOT count EQUAL 4)
    message(FATAL_ERROR "checker ${name}: STATUSES needs four exit statuses")
  endif()
  foreach(word IN LISTS row_ARGS)
    if(NOT word MATCHES "^(input|output|answer|feedback)$")
      message(FATAL_ERROR "checker ${name}: ${word} is no word of a call")
    endif()
  endforeach()
  if(NOT row_MESSAGE MATCHES "^(standard_error|standard_output)$")
    message(FATAL_ERROR "checker ${name}: MESSAGE is standard_error or standard_output")
  endif()
  set(RUV_CHECKER_ROWS ${RUV_CHECKER_ROWS} ${name} PARENT_SCOPE)
  foreach(field WINDOWS SINGLE_SOURCE OUTPUT_ON_STANDARD_INPUT OUTCOME_ON_STANDARD_OUTPUT
                CALLS_FILTERED PROTOCOL MESSAGE ARGS STATUSES)
    set(RUV_CHECKER_${name}_${field} "${row_${field}}" PARENT_SCOPE)
  endforeach()
endfunction()

ruv_checker(kattis_validator
  SINGLE_SOURCE
  OUTPUT_ON_STANDARD_INPUT
  ARGS input answer feedback
  STATUSES 42 43 43 1
  PROTOCOL Kattis
  MESSAGE standard_error)
ruv_checker(testlib_checker
  WINDOWS SINGLE_SOURCE CALLS_FILTERED
  ARGS input output answer
  STATUSES 0 1 2 3
  PROTOCOL Testlib
  MESSAGE standard_error)
ruv_checker(cms_checker
  OUTCOME_ON_STANDARD_OUTPUT CALLS_FILTERED
  ARGS input answer output
  STATUSES 0 0 0 1
  PROTOCOL Cms
  MESSAGE standard_error)

# The builds of each single source that the tests make and run, one row
# each: a name, FILTERED when the checker in it runs under the filter of
# system calls too (a checker marked CALLS_FILTERED, and built as the judges
# that filter calls build it), then the command (the compiler, g++ or
# clang++, and its flags, which come before -o PROGRAM SOURCE). C++17 and C++20 with each
# compiler, and the commands of the judges that build a checker from its
# source on import: CMS's loader of Polygon packages (no standard named:
# GCC's own, gnu++17 for GCC 12), which defines CMS, and so makes the
# testlib checker's source the CMS checker; and ejudge's. A build must
# write no word at all, not one warning (the tests named
# CheckerSingleSourceBuild.* fail on any). The first build is the plain
# single-source row of each checker in the tests: the one that the Windows
# tests put their own build in place of.
set(RUV_SINGLE_SOURCE_BUILDS)

function(ruv_single_source_build name)
  set(command ${ARGN})
  set(filtered FALSE)
  if(ARGV1 STREQUAL "FILTERED")
    set(filtered TRUE)
    list(POP_FRONT command)
  endif()
  set(RUV_SINGLE_SOURCE_BUILDS ${RUV_SINGLE_SOURCE_BUILDS} ${name} PARENT_SCOPE)
  set(RUV_SINGLE_SOURCE_BUILD_${name} ${command} PARENT_SCOPE)
  set(RUV_SINGLE_SOURCE_BUILD_${name}_FILTERED ${filtered} PARENT_SCOPE)
endfunction()

ruv_single_source_build(gcc20 FILTERED g++ -O2 -std=c++20 -Wall -Wextra -pedantic)
ruv_single_source_build(gcc17 g++ -O2 -std=c++17 -Wall -Wextra -pedantic)
ruv_single_source_build(clang20 clang++ -O2 -std=c++20 -Wall -Wextra -pedantic)
ruv_single_source_build(clang17 clang++ -O2 -std=c++17 -Wall -Wextra -pedantic)
ruv_single_source_build(cms FILTERED g++ -x c++ -O2 -static -DCMS)
ruv_single_source_build(ejudge g++ -DEJUDGE -Wall -g -O2 -std=gnu++17)

# ruv_single_source_checker(VAR name build): the checker that the single
# source of the checker name is in that build: the CMS checker for the
# testlib checker's under a build that defines CMS, else the checker itself.
function(ruv_single_source_checker var name build)
  set(${var} ${name} PARENT_SCOPE)
  if(name STREQUAL "testlib_checker" AND "-DCMS" IN_LIST RUV_SINGLE_SOURCE_BUILD_${build})
    set(${var} cms_checker PARENT_SCOPE)
  endif()
endfunction()

# The checkers that this build makes.
set(RUV_CHECKERS)
foreach(checker IN LISTS RUV_CHECKER_ROWS)
  if(NOT WIN32 OR RUV_CHECKER_${checker}_WINDOWS)
    list(APPEND RUV_CHECKERS ${checker})
  endif()
endforeach()

# ruv_checker_target(VAR name): the program's target.
function(ruv_checker_target var name)
  string(REPLACE _ - target ruv-${name})
  set(${var} ${target} PARENT_SCOPE)
endfunction()

# ruv_camel_case(VAR text): kattis_validator gives KattisValidator.
function(ruv_camel_case var text)
  string(REPLACE _ ";" parts ${text})
  set(camel "")
  foreach(part IN LISTS parts)
    string(SUBSTRING ${part} 0 1 first)
    string(SUBSTRING ${part} 1 -1 rest)
    string(TOUPPER ${first} first)
    string(APPEND camel ${first}${rest})
  endforeach()
  set(${var} ${camel} PARENT_SCOPE)
endfunction()

# ruv_checker_fields(VAR checker): the fields of the checker's row that
# tell how it is called and what it says, as the C++ table writes them.
function(ruv_checker_fields var checker)
  set(args "")
  foreach(word IN LISTS RUV_CHECKER_${checker}_ARGS)
    string(SUBSTRING ${word} 0 1 first)
    string(SUBSTRING ${word} 1 -1 rest)
    string(TOUPPER ${first} first)
    string(APPEND args "Word::${first}${rest}, ")
  endforeach()
  list(JOIN RUV_CHECKER_${checker}_STATUSES ", " statuses)
  set(protocol Protocol::${RUV_CHECKER_${checker}_PROTOCOL})
  if(RUV_CHECKER_${checker}_MESSAGE STREQUAL "standard_output")
    set(message Stream::StandardOutput)
  else()
    set(message Stream::StandardError)
  endif()
  set(${var} "(Words{${args}}), (Statuses{${statuses}}), ${protocol}, ${message}" PARENT_SCOPE)
endfunction()

# ruv_checker_table(OUTPUT single_source_dir): writes the rows as a C++
# include for the tests, one RUV_CHECKER(...) each, with the programs' paths:
# the built checkers, and each single source in each of its builds, whose
# program is single_source_dir/BUILD/ruv-NAME.
function(ruv_checker_table output single_source_dir)
  set(rows "")
  foreach(checker IN LISTS RUV_CHECKERS)
    ruv_checker_target(target ${checker})
    ruv_camel_case(enum ${checker})
    string(TOUPPER RUV_${checker} variable)
    set(flags "")
    foreach(flag WINDOWS OUTPUT_ON_STANDARD_INPUT OUTCOME_ON_STANDARD_OUTPUT CALLS_FILTERED)
      if(RUV_CHECKER_${checker}_${flag})
        string(APPEND flags "true, ")
      else()
        string(APPEND flags "false, ")
      endif()
    endforeach()
    ruv_checker_fields(fields ${checker})
    string(APPEND rows "RUV_CHECKER(${enum}, \"${target}\", \"${variable}\", "
      "\"$<TARGET_FILE:${target}>\", ${flags}${fields})\n")
    if(NOT RUV_CHECKER_${checker}_SINGLE_SOURCE)
      continue()
    endif()
    # Only the first build is the Windows one too, under the Windows tests.
    set(first TRUE)
    foreach(build IN LISTS RUV_SINGLE_SOURCE_BUILDS)
      ruv_single_source_checker(as ${checker} ${build})
      set(flags "")
      foreach(flag WINDOWS OUTPUT_ON_STANDARD_INPUT OUTCOME_ON_STANDARD_OUTPUT CALLS_FILTERED)
        if(flag STREQUAL "WINDOWS" AND NOT first)
          set(set_here FALSE)
        elseif(flag STREQUAL "CALLS_FILTERED" AND NOT RUV_SINGLE_SOURCE_BUILD_${build}_FILTERED)
          set(set_here FALSE)
        elseif(RUV_CHECKER_${as}_${flag})
          set(set_here TRUE)
        else()
          set(set_here FALSE)
        endif()
        if(set_here)
          string(APPEND flags "true, ")
        else()
          string(APPEND flags "false, ")
        endif()
      endforeach()
      ruv_checker_fields(fields ${as})
      set(path "${single_source_dir}/${build}/${target}")
      if(first)
        string(APPEND rows "RUV_CHECKER(${enum}Single, \"${target} (single source)\", "
          "\"${variable}_SINGLE\", \"${path}\", ${flags}${fields})\n")
      else()
        ruv_camel_case(suffix ${build})
        string(TOUPPER ${build} upper)
        list(JOIN RUV_SINGLE_SOURCE_BUILD_${build} " " command)
        string(APPEND rows "RUV_CHECKER(${enum}Single${suffix}, "
          "\"${target} (single source, ${build}: ${command})\", "
          "\"${variable}_SINGLE_${upper}\", \"${path}\", ${flags}${fields})\n")
      endif()
      set(first FALSE)
    endforeach()
  endforeach()
  file(GENERATE OUTPUT ${output} CONTENT
"// Made by the build from cmake/checkers.cmake: one row per checker.
${rows}")
endfunction()

# ruv_checker_list(OUTPUT): writes the rows of the checkers that this build
# makes as plain text for the scripts (tests/memcheck/memcheck-checkers,
# bench/run-checker-benchmarks), one line each of five fields apart by
# blanks: the program's name; its words, apart by commas; its four exit
# statuses, apart by commas; where the output comes from (standard_input,
# or word when the output is one of the words); and where the message goes
# (standard_error or standard_output).
function(ruv_checker_list output)
  set(rows "")
  foreach(checker IN LISTS RUV_CHECKERS)
    ruv_checker_target(target ${checker})
    list(JOIN RUV_CHECKER_${checker}_ARGS "," words)
    list(JOIN RUV_CHECKER_${checker}_STATUSES "," statuses)
    if(RUV_CHECKER_${checker}_OUTPUT_ON_STANDARD_INPUT)
      set(from standard_input)
    else()
      set(from word)
    endif()
    string(APPEND rows "${target} ${words} ${statuses} ${from} ${RUV_CHECKER_${checker}_MESSAGE}\n")
  endforeach()
  file(WRITE ${output} "${rows}")
endfunction()
