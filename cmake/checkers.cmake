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

# ruv_checker_table(OUTPUT single_source_dir): writes the rows as a C++
# include for the tests, one RUV_CHECKER(...) each, with the programs' paths;
# a single source's program is single_source_dir/ruv-NAME.
function(ruv_checker_table output single_source_dir)
  set(rows "")
  foreach(checker IN LISTS RUV_CHECKERS)
    ruv_checker_target(target ${checker})
    # kattis_validator: KattisValidator.
    string(REPLACE _ ";" parts ${checker})
    set(enum "")
    foreach(part IN LISTS parts)
      string(SUBSTRING ${part} 0 1 first)
      string(SUBSTRING ${part} 1 -1 rest)
      string(TOUPPER ${first} first)
      string(APPEND enum ${first}${rest})
    endforeach()
    string(TOUPPER RUV_${checker} variable)
    set(args "")
    foreach(word IN LISTS RUV_CHECKER_${checker}_ARGS)
      string(SUBSTRING ${word} 0 1 first)
      string(SUBSTRING ${word} 1 -1 rest)
      string(TOUPPER ${first} first)
      string(APPEND args "Word::${first}${rest}, ")
    endforeach()
    list(JOIN RUV_CHECKER_${checker}_STATUSES ", " statuses)
    set(flags "")
    foreach(flag WINDOWS OUTPUT_ON_STANDARD_INPUT OUTCOME_ON_STANDARD_OUTPUT CALLS_FILTERED)
      if(RUV_CHECKER_${checker}_${flag})
        string(APPEND flags "true, ")
      else()
        string(APPEND flags "false, ")
      endif()
    endforeach()
    set(protocol Protocol::${RUV_CHECKER_${checker}_PROTOCOL})
    if(RUV_CHECKER_${checker}_MESSAGE STREQUAL "standard_output")
      set(message Stream::StandardOutput)
    else()
      set(message Stream::StandardError)
    endif()
    set(rest "${flags}(Words{${args}}), (Statuses{${statuses}}), ${protocol}, ${message}")
    string(APPEND rows "RUV_CHECKER(${enum}, \"${target}\", \"${variable}\", "
      "\"$<TARGET_FILE:${target}>\", ${rest})\n")
    if(RUV_CHECKER_${checker}_SINGLE_SOURCE)
      string(APPEND rows "RUV_CHECKER(${enum}Single, \"${target} (single source)\", "
        "\"${variable}_SINGLE\", \"${single_source_dir}/${target}\", ${rest})\n")
    endif()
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
