# Linux on 32-bit x86 (i686, x87 floating point unless told otherwise), cross-built as
# cmake/debian-cross-linux.cmake says.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KORVALEN_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
