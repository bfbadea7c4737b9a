# Installs and packages the grader: on Linux the program and its manual page
# (`cmake --install`, `cpack -G DEB`), for Windows the program beside the
# README and a plain-text copy of the manual (`cpack -G ZIP`). Only the grader
# is installed; test programs never are.
include(GNUInstallDirs)

set(RUV_MANUAL_PAGE ${PROJECT_SOURCE_DIR}/man/ruv-grader.1)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  # Windows has no man: the manual goes into the zip as text, rendered here
  # with the build machine's mandoc or groff.
  find_program(RUV_MANDOC mandoc NO_CMAKE_FIND_ROOT_PATH)
  find_program(RUV_GROFF groff NO_CMAKE_FIND_ROOT_PATH)
  find_program(RUV_COL col NO_CMAKE_FIND_ROOT_PATH)
  if(RUV_MANDOC)
    set(RUV_MANUAL_RENDERER ${RUV_MANDOC})
  elseif(RUV_GROFF)
    set(RUV_MANUAL_RENDERER ${RUV_GROFF})
  endif()
  if(NOT RUV_MANUAL_RENDERER OR NOT RUV_COL)
    message(FATAL_ERROR "The plain-text manual of the Windows zip is rendered with mandoc "
                        "or groff and col (Debian packages mandoc or groff-base, bsdextrautils).")
  endif()

  set(RUV_MANUAL_TEXT ${PROJECT_BINARY_DIR}/ruv-grader.txt)
  add_custom_command(
    OUTPUT ${RUV_MANUAL_TEXT}
    COMMAND ${CMAKE_COMMAND} -DPAGE=${RUV_MANUAL_PAGE} -DTEXT=${RUV_MANUAL_TEXT}
            -DRENDERER=${RUV_MANUAL_RENDERER} -DCOL=${RUV_COL}
            -P ${PROJECT_SOURCE_DIR}/cmake/render-manual.cmake
    DEPENDS ${RUV_MANUAL_PAGE} ${PROJECT_SOURCE_DIR}/cmake/render-manual.cmake
    COMMENT "Rendering the manual as plain text"
    VERBATIM)
  add_custom_target(ruv-grader-manual ALL DEPENDS ${RUV_MANUAL_TEXT})
  # Building the grader alone, as the presets do, also renders its manual.
  add_dependencies(ruv-grader ruv-grader-manual)

  install(TARGETS ruv-grader RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${RUV_MANUAL_TEXT} DESTINATION .)
  set(CPACK_GENERATOR ZIP)
else()
  install(TARGETS ruv-grader RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${RUV_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR DEB)
endif()

set(RUV_PACKAGE_MAINTAINER "ruv-grader maintainers <ruv-grader@example.org>"
    CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME ruv-grader)
set(CPACK_PACKAGE_VENDOR "ruv-grader maintainers")
set(CPACK_PACKAGE_CONTACT ${RUV_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "grader of the contest task ruv")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "ruv-grader grades one test of one contestant for the contest task ruv, byte"
  "for byte as the contest's original MS-DOS grader did. Run once per contestant"
  "and test in a directory holding the reference answer N.OUT, the contestant's"
  "output ruv.out and the score file PUNCTAJ.TXT, it prints the verdict in"
  "Romanian and appends the points won to the score file.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${RUV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The static grader needs nothing at run time; a dynamic one gets its library
# dependencies from dpkg-shlibdeps (Debian package dpkg-dev).
if(NOT RUV_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
