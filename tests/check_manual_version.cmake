# Fails unless the manual page's title line names the program's version:
#   cmake -DMANUAL=man/korvalen.1 -DVERSION=1.0 -P tests/check_manual_version.cmake
file(STRINGS "${MANUAL}" title REGEX "^\\.TH ")
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT title MATCHES "\"KORVALEN ${version_pattern}\"")
  message(FATAL_ERROR "${MANUAL} names another version than ${VERSION}: ${title}")
endif()
