# Linux on aarch64 (64-bit Arm, little-endian), cross-built as cmake/debian-cross-linux.cmake says.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
