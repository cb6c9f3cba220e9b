# Installs the program, its manual page and the bundled example, and packs them: a Debian
# package from a Linux build, a zip from a Windows build.
include(GNUInstallDirs)

install(TARGETS korvalen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A control file whose notes hold a column ruler, with the three inputs it names: copied
# into an empty directory, it runs as it stands.
install(FILES
  ${PROJECT_SOURCE_DIR}/examples/korvalen.inp
  ${PROJECT_SOURCE_DIR}/examples/input_01.dat
  ${PROJECT_SOURCE_DIR}/examples/input_02.dat
  ${PROJECT_SOURCE_DIR}/examples/input_03.dat
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(KORVALEN_MANUAL ${PROJECT_SOURCE_DIR}/man/korvalen.1)
if(WIN32)
  # Windows has no manual reader, so the page also goes in as plain text, with CR LF line
  # ends for Notepad. Without groff only that text cannot be made: cmake/manual_text.cmake
  # then fails, naming the package that brings groff.
  find_program(KORVALEN_GROFF groff)
  if(NOT KORVALEN_GROFF)
    message(WARNING "groff, from the Debian package groff-base, is missing: the manual page's text "
      "for the Windows package cannot be made")
  endif()
  add_custom_command(OUTPUT korvalen.txt
    COMMAND ${CMAKE_COMMAND} -DGROFF=${KORVALEN_GROFF} -DMANUAL=${KORVALEN_MANUAL}
            -DOUTPUT=korvalen.txt -P ${PROJECT_SOURCE_DIR}/cmake/manual_text.cmake
    DEPENDS ${KORVALEN_MANUAL} ${PROJECT_SOURCE_DIR}/cmake/manual_text.cmake VERBATIM)
  add_custom_target(korvalen_manual ALL DEPENDS korvalen.txt)
  install(FILES ${KORVALEN_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/korvalen.txt DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  # Manual pages are installed compressed, as the manual readers expect them.
  find_program(KORVALEN_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT korvalen.1.gz
    COMMAND ${KORVALEN_GZIP} -9 -n -c ${KORVALEN_MANUAL} > korvalen.1.gz
    DEPENDS ${KORVALEN_MANUAL} VERBATIM)
  add_custom_target(korvalen_manual ALL DEPENDS korvalen.1.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/korvalen.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(KORVALEN_PACKAGE_MAINTAINER "KORVALEN maintainers <korvalen@example.org>"
  CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_NAME korvalen)
set(CPACK_PACKAGE_CONTACT ${KORVALEN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "merges surface-station data files of the SURF.DAT 2.1 format into one")
set(CPACK_PACKAGE_DESCRIPTION [[
KORVALEN reads 1 to 20 surface-station meteorological data files of the
SURF.DAT 2.1 text format, checks that they agree in file type and version,
map projection, time zone and period, and writes one file holding the
stations of all of them, period by period. A control file names the files;
a list file logs the run.]])
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  # The run-time libraries the program links to, found by dpkg-shlibdeps (from dpkg-dev),
  # which CPack runs on the files that the program file (from file) finds to be programs.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Names the Debian packages of those two tools when either is missing.
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_package_tools.cmake)
endif()
include(CPack)
