# Installs and packages the grader and the operator's contest runner: on Linux
# the programs, their manual pages and the example contest (`cmake --install`,
# `cpack -G DEB`), for Windows the programs beside the README, plain-text
# copies of the manuals and the example contest (`cpack -G ZIP`). Test
# programs are never installed.
include(GNUInstallDirs)

# The one place that names the packages' maintainer: the Debian package's
# Maintainer field, its changelog and its copyright file.
set(RUV_PACKAGE_MAINTAINER "Seed 649a09b3 maintainers <maintainers@users.noreply.c-seed-649a09b3.example>"
    CACHE STRING "Maintainer named in the packages: Name <address>")
string(REGEX REPLACE " *<.*$" "" RUV_PACKAGE_COPYRIGHT_HOLDER "${RUV_PACKAGE_MAINTAINER}")

set(RUV_MANUAL_PAGES ${PROJECT_SOURCE_DIR}/man/ruv-grader.1 ${PROJECT_SOURCE_DIR}/man/ruv-grade-contest.1)
# The example contest, without any results an earlier run left beside it.
set(RUV_EXAMPLE_CONTEST ${PROJECT_SOURCE_DIR}/examples/contest/reference
                        ${PROJECT_SOURCE_DIR}/examples/contest/contestants)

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

  set(RUV_MANUAL_TEXTS)
  foreach(page IN LISTS RUV_MANUAL_PAGES)
    get_filename_component(name ${page} NAME_WE)
    set(text ${PROJECT_BINARY_DIR}/${name}.txt)
    add_custom_command(
      OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DPAGE=${page} -DTEXT=${text}
              -DRENDERER=${RUV_MANUAL_RENDERER} -DCOL=${RUV_COL}
              -P ${PROJECT_SOURCE_DIR}/cmake/render-manual.cmake
      DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/render-manual.cmake
      COMMENT "Rendering the manual ${name} as plain text"
      VERBATIM)
    list(APPEND RUV_MANUAL_TEXTS ${text})
  endforeach()
  add_custom_target(ruv-grader-manual ALL DEPENDS ${RUV_MANUAL_TEXTS})
  # Building the grader alone, as the presets do, also renders the manuals.
  add_dependencies(ruv-grader ruv-grader-manual)

  install(TARGETS ruv-grader ruv-grade-contest RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${RUV_MANUAL_TEXTS} DESTINATION .)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION docs)
  install(DIRECTORY ${RUV_EXAMPLE_CONTEST} DESTINATION contest)
  set(CPACK_GENERATOR ZIP)
else()
  # Debian installs manual pages and changelogs compressed with gzip -9n.
  find_program(RUV_GZIP gzip REQUIRED)
  set(RUV_COMPRESSED)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
  foreach(file IN LISTS RUV_MANUAL_PAGES ITEMS ${PROJECT_BINARY_DIR}/changelog)
    get_filename_component(name ${file} NAME)
    set(compressed ${PROJECT_BINARY_DIR}/compressed/${name}.gz)
    add_custom_command(
      OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/compressed
      COMMAND sh -c "\"$1\" -9n -c \"$2\" >\"$3\"" sh ${RUV_GZIP} ${file} ${compressed}
      DEPENDS ${file}
      COMMENT "Compressing ${name}"
      VERBATIM)
    list(APPEND RUV_COMPRESSED ${compressed})
  endforeach()
  add_custom_target(ruv-grader-compressed ALL DEPENDS ${RUV_COMPRESSED})
  # Building the grader alone, as the presets do, also makes what it installs.
  add_dependencies(ruv-grader ruv-grader-compressed)
  list(FILTER RUV_COMPRESSED INCLUDE REGEX "\\.1\\.gz$")

  install(TARGETS ruv-grader ruv-grade-contest RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${RUV_COMPRESSED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(DIRECTORY ${RUV_EXAMPLE_CONTEST} DESTINATION ${CMAKE_INSTALL_DATADIR}/ruv-grader/contest)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/copyright
                ${PROJECT_BINARY_DIR}/compressed/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
  if(RUV_STATIC)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ruv-grader)
  endif()
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGE_NAME ruv-grader)
set(CPACK_PACKAGE_VENDOR ${RUV_PACKAGE_COPYRIGHT_HOLDER})
set(CPACK_PACKAGE_CONTACT ${RUV_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "grader of the contest task ruv")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "ruv-grader grades one test of one contestant for the contest task ruv, byte"
  "for byte as the contest's original MS-DOS grader did. Run once per contestant"
  "and test in a directory holding the reference answer N.OUT, the contestant's"
  "output ruv.out and the score file PUNCTAJ.TXT, it prints the verdict in"
  "Romanian and appends the points won to the score file."
  ""
  "ruv-grade-contest grades a whole contest with it, every contestant on the"
  "ten tests, contestants side by side, and keeps each contestant's score file"
  "and verdicts, a totals table, CSV score and verdict sheets, a standings page"
  "and the list of every run that was not graded.")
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
