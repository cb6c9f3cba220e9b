# Linux on 32-bit Arm (ARMv7 with hardware floating point), cross-built as
# cmake/debian-cross-linux.cmake says.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(KORVALEN_TRIPLET arm-linux-gnueabihf)
set(KORVALEN_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
