# A checker's single source compiled alone, as a judge compiles it, with
# what the compiler said kept beside the program. Run as a script:
#
#   cmake -DCOMMAND="g++|-O2|..." -DSOURCE=... -DPROGRAM=... -P this file
#
# (the command's words apart by |) compiles SOURCE into PROGRAM and writes
# whatever the compiler and the linker said, warnings, errors and all, into
# PROGRAM.log, with the status of a compile that failed. It never fails
# itself: a source that one judge's compiler refuses fails the tests, never
# a plain build. With -DLOG=... alone it fails when that log holds
# anything, and shows it: the tests' check that a build said nothing.

if(DEFINED LOG)
  if(NOT EXISTS ${LOG})
    message(FATAL_ERROR "${LOG} is not there: build the tests first")
  endif()
  file(READ ${LOG} said)
  if(NOT said STREQUAL "")
    message(FATAL_ERROR "the compile said:\n${said}")
  endif()
  return()
endif()

string(REPLACE "|" ";" command "${COMMAND}")
get_filename_component(directory ${PROGRAM} DIRECTORY)
file(MAKE_DIRECTORY ${directory})
# A program left from an earlier compile would be run in place of one that
# failed.
file(REMOVE ${PROGRAM})
execute_process(
  COMMAND ${command} -o ${PROGRAM} ${SOURCE}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE said
  ERROR_VARIABLE said)
if(NOT result EQUAL 0)
  list(JOIN command " " shown)
  string(APPEND said "failed (${result}): ${shown} -o ${PROGRAM} ${SOURCE}\n")
  message(WARNING "${said}")
endif()
file(WRITE ${PROGRAM}.log "${said}")
