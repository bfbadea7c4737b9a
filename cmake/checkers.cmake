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
#   ARGS            its words in order, each one of input, output, answer,
#                   feedback (a directory)
#   STATUSES        its exit status for an accepted answer, a wrong answer,
#                   an output with no number, and a failure of the judge's
#                   side, in that order (the order of the checkers' Judgement)
#   PROTOCOL        the protocol whose messages the tests check
#
# A new checker is a row here, its files in src/checker/ (its .cc in the
# ruv-checker library of CMakeLists.txt) and src/main/, and
# its tests.

set(RUV_CHECKER_ROWS)

function(ruv_checker name)
  cmake_parse_arguments(PARSE_ARGV 1 row
    "WINDOWS;SINGLE_SOURCE;OUTPUT_ON_STANDARD_INPUT;OUTCOME_ON_STANDARD_OUTPUT"
    "PROTOCOL" "ARGS;STATUSES")
  list(LENGTH row_STATUSES count)
  if(NOT count EQUAL 4)
    message(FATAL_ERROR "checker ${name}: STATUSES needs four exit statuses")
  endif()
  foreach(word IN LISTS row_ARGS)
    if(NOT word MATCHES "^(input|output|answer|feedback)$")
      message(FATAL_ERROR "checker ${name}: ${word} is no word of a call")
    endif()
  endforeach()
  set(RUV_CHECKER_ROWS ${RUV_CHECKER_ROWS} ${name} PARENT_SCOPE)
  foreach(field WINDOWS SINGLE_SOURCE OUTPUT_ON_STANDARD_INPUT OUTCOME_ON_STANDARD_OUTPUT
                PROTOCOL ARGS STATUSES)
    set(RUV_CHECKER_${name}_${field} "${row_${field}}" PARENT_SCOPE)
  endforeach()
endfunction()

ruv_checker(kattis_validator
  SINGLE_SOURCE
  OUTPUT_ON_STANDARD_INPUT
  ARGS input answer feedback
  STATUSES 42 43 43 1
  PROTOCOL Kattis)
ruv_checker(testlib_checker
  WINDOWS SINGLE_SOURCE
  ARGS input output answer
  STATUSES 0 1 2 3
  PROTOCOL Testlib)
ruv_checker(cms_checker
  OUTCOME_ON_STANDARD_OUTPUT
  ARGS input answer output
  STATUSES 0 0 0 1
  PROTOCOL Cms)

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
    foreach(flag WINDOWS OUTPUT_ON_STANDARD_INPUT OUTCOME_ON_STANDARD_OUTPUT)
      if(RUV_CHECKER_${checker}_${flag})
        string(APPEND flags "true, ")
      else()
        string(APPEND flags "false, ")
      endif()
    endforeach()
    set(protocol Protocol::${RUV_CHECKER_${checker}_PROTOCOL})
    string(APPEND rows "RUV_CHECKER(${enum}, \"${target}\", \"${variable}\", "
      "\"$<TARGET_FILE:${target}>\", ${flags}(Words{${args}}), (Statuses{${statuses}}), "
      "${protocol})\n")
    if(RUV_CHECKER_${checker}_SINGLE_SOURCE)
      string(APPEND rows "RUV_CHECKER(${enum}Single, \"${target} (single source)\", "
        "\"${variable}_SINGLE\", \"${single_source_dir}/${target}\", ${flags}(Words{${args}}), "
        "(Statuses{${statuses}}), ${protocol})\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${output} CONTENT
"// Made by the build from cmake/checkers.cmake: one row per checker.
${rows}")
endfunction()
