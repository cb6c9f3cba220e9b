# Fails unless the manual page's title line names the program's version and its --version
# line shows the version and the level:
#   cmake -DMANUAL=man/korvalen.1 -DVERSION=1.0 -DLEVEL=130510 -P tests/check_manual_version.cmake
file(STRINGS "${MANUAL}" title REGEX "^\\.TH ")
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT title MATCHES "\"KORVALEN ${version_pattern}\"")
  message(FATAL_ERROR "${MANUAL} names another version than ${VERSION}: ${title}")
endif()
file(READ "${MANUAL}" manual)
string(FIND "${manual}" "korvalen ${VERSION} (level ${LEVEL})" shown)
if(shown EQUAL -1)
  message(FATAL_ERROR "${MANUAL} does not show the version line korvalen ${VERSION} (level ${LEVEL})")
endif()
