# Linux on s390x (IBM Z, big-endian), cross-built as cmake/debian-cross-linux.cmake says.
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
