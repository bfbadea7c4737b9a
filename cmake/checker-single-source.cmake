# A checker as one self-contained C++ source, for judges that compile a
# checker from a single file: the testlib-protocol checker (Polygon,
# Codeforces, DMOJ) and the Kattis and DOMjudge output validator (whose
# package builds it on the judge). Each is made from the same sources as the
# built checker: the headers, then the sources, each in an order where
# everything comes after what it uses, with the project's own includes
# dropped; then the system's host, chosen by the preprocessor (Win32 under
# _WIN32, else POSIX), the checker's hosts over it, and the entry point.
# Only the checker's own protocol files and entry point differ between the
# two. The testlib checker's holds the CMS checker's protocol too: built
# with CMS defined, as CMS's loader of Polygon packages builds a task's
# checker, its entry point runs the CMS checker instead.
#
# Each file's anonymous namespace becomes a namespace of its own, followed
# by a using-directive, so that two files may have helpers of the same name.
# A name that two files' anonymous namespaces share must then be used only
# inside those namespaces; the compile of the single source checks it.
#
# Included by CMakeLists.txt, it gives the lists of files (the checkers made
# this way are those marked SINGLE_SOURCE in cmake/checkers.cmake); run as a
# script (cmake -DROOT=... -DCHECKER=testlib_checker -DOUTPUT=... -P this
# file), it writes the source of one checker.

set(RUV_SINGLE_SOURCE_HEADERS
  src/platform/platform.h
  src/platform/forwarding_platform.h
  src/platform/read_ahead.h
  src/textio/short_string.h
  src/textio/pending_io.h
  src/textio/text_file.h
  src/textio/text_write.h
  src/textio/text_read.h
  src/process/fail_location.h
  src/grader/check_sites.h
  src/grader/test_points.h
  src/grader/grading_run.h
  src/grader/answers.h
  src/checker/judge_files.h
  src/checker/checker_output.h
  src/checker/verdict.h
  src/main/checker_host.h
)
set(RUV_SINGLE_SOURCE_SOURCES
  src/platform/platform.cc
  src/platform/read_ahead.cc
  src/textio/pending_io.cc
  src/textio/text_file.cc
  src/textio/text_write.cc
  src/textio/text_read.cc
  src/grader/answers.cc
  src/checker/judge_files.cc
  src/checker/checker_output.cc
  src/checker/verdict.cc
)
set(RUV_SINGLE_SOURCE_WIN32
  src/platform/win32_command_line.h
  src/platform/win32_errors.h
  src/platform/win32_platform.h
  src/platform/win32_command_line.cc
  src/platform/win32_errors.cc
  src/platform/win32_platform.cc
)
set(RUV_SINGLE_SOURCE_POSIX
  src/platform/name_rule.h
  src/platform/posix_errors.h
  src/platform/posix_gate.h
  src/platform/posix_names.h
  src/platform/posix_platform.h
  src/platform/name_rule.cc
  src/platform/posix_errors.cc
  src/platform/posix_names.cc
  src/platform/posix_platform.cc
)
# After both: the checker's hosts, over the one of the two that is built.
set(RUV_SINGLE_SOURCE_HOST src/main/checker_host.cc)
# The protocols in one checker's single source: its own, and for the
# testlib checker the CMS checker's.
function(ruv_single_source_protocols checker variable)
  if(checker STREQUAL "testlib_checker")
    set(${variable} testlib_checker cms_checker PARENT_SCOPE)
  else()
    set(${variable} ${checker} PARENT_SCOPE)
  endif()
endfunction()
# The files that one checker's single source is made of.
function(ruv_single_source_files checker variable)
  ruv_single_source_protocols(${checker} protocols)
  set(headers ${protocols})
  list(TRANSFORM headers PREPEND src/checker/)
  list(TRANSFORM headers APPEND .h)
  set(sources ${protocols})
  list(TRANSFORM sources PREPEND src/checker/)
  list(TRANSFORM sources APPEND .cc)
  set(${variable}
    ${RUV_SINGLE_SOURCE_HEADERS} ${headers}
    ${RUV_SINGLE_SOURCE_SOURCES} ${sources}
    ${RUV_SINGLE_SOURCE_WIN32} ${RUV_SINGLE_SOURCE_POSIX} ${RUV_SINGLE_SOURCE_HOST}
    src/main/${checker}_main.cc
    PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

# What the file's head says of each checker: its name, what it is, and how
# it is called.
if(CHECKER STREQUAL "testlib_checker")
  set(name ruv-testlib-checker)
  set(what "the testlib-protocol checker of the task ruv")
  set(program check)
  set(call "check [--testset T] [--group G] input output answer [result_file [-appes]]
// Built with CMS defined (g++ -x c++ -O2 -static -DCMS), it is the CMS
// checker: checker input correct_output contestant_output")
elseif(CHECKER STREQUAL "kattis_validator")
  set(name ruv-kattis-validator)
  set(what "the Kattis and DOMjudge output validator of the task ruv")
  set(program ruv-kattis-validator)
  set(call "ruv-kattis-validator input answer feedback_dir [test=N] < contestant_output")
else()
  message(FATAL_ERROR "no single source is made for the checker '${CHECKER}'")
endif()

set(unit 0)
# Appends one file, made ready to stand beside the others.
function(append_file path)
  file(READ ${ROOT}/${path} text)
  set(text "\n${text}")
  string(REGEX REPLACE "\n#pragma once\n" "\n" text "${text}")
  string(REGEX REPLACE "\n#include \"[^\"\n]*\"" "" text "${text}")
  math(EXPR next "${unit} + 1")
  set(unit ${next} PARENT_SCOPE)
  set(space "unit${next}")
  string(REPLACE "\nnamespace {\n" "\nnamespace ${space} {\n" text "${text}")
  string(REPLACE "\n}  // namespace\n" "\n}  // namespace ${space}\nusing namespace ${space};\n"
                 text "${text}")
  file(APPEND ${OUTPUT}.part "\n// ---- ${path}${text}")
endfunction()

file(WRITE ${OUTPUT}.part "// ${name}: ${what}, as one
// source file. Generated from the sources of ruv-grader; do not edit.
//
// Compile it alone with a C++17 or later compiler, for instance
//   g++ -O2 -std=c++17 -o ${program} ${name}.cpp
//   x86_64-w64-mingw32-g++ -O2 -std=c++17 -o ${program}.exe ${name}.cpp
// Call: ${call}
")
ruv_single_source_protocols(${CHECKER} protocols)
foreach(path IN LISTS RUV_SINGLE_SOURCE_HEADERS)
  append_file(${path})
endforeach()
foreach(protocol IN LISTS protocols)
  append_file(src/checker/${protocol}.h)
endforeach()
foreach(path IN LISTS RUV_SINGLE_SOURCE_SOURCES)
  append_file(${path})
endforeach()
foreach(protocol IN LISTS protocols)
  append_file(src/checker/${protocol}.cc)
endforeach()
file(APPEND ${OUTPUT}.part "\n#if defined(_WIN32)\n")
foreach(path IN LISTS RUV_SINGLE_SOURCE_WIN32)
  append_file(${path})
endforeach()
file(APPEND ${OUTPUT}.part "\n#else\n")
foreach(path IN LISTS RUV_SINGLE_SOURCE_POSIX)
  append_file(${path})
endforeach()
file(APPEND ${OUTPUT}.part "\n#endif\n")
append_file(${RUV_SINGLE_SOURCE_HOST})
append_file(src/main/${CHECKER}_main.cc)
file(RENAME ${OUTPUT}.part ${OUTPUT})
