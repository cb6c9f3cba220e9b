# Cross-builds for Linux on another processor with Debian's cross compilers
# (g++-<triplet>, for example g++-aarch64-linux-gnu), statically linked, so that qemu-user
# (package qemu-user) runs the program and its tests without the target's libraries.
# Included by the toolchain file of each processor, which sets CMAKE_SYSTEM_PROCESSOR first,
# and KORVALEN_TRIPLET and KORVALEN_QEMU where the compilers' prefix is not
# <processor>-linux-gnu or the emulator not qemu-<processor>:
#   cmake -S . -B build-aarch64 --toolchain cmake/linux-aarch64.cmake \
#     -DKORVALEN_GTEST_SOURCE=/usr/src/googletest
set(CMAKE_SYSTEM_NAME Linux)

if(NOT KORVALEN_TRIPLET)
  set(KORVALEN_TRIPLET ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)
endif()
if(NOT KORVALEN_QEMU)
  set(KORVALEN_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR})
endif()
find_program(CMAKE_C_COMPILER NAMES ${KORVALEN_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KORVALEN_TRIPLET}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVALEN_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# CTest, the test discovery and the end-to-end tests run the programs through it.
find_program(CMAKE_CROSSCOMPILING_EMULATOR NAMES ${KORVALEN_QEMU} REQUIRED)
