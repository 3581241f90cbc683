# SPDX-License-Identifier: MIT
# Cross-building for 64-bit Arm boards with Debian's cross compiler
# (package g++-aarch64-linux-gnu):
#
#   cmake -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake -DBUILD_TESTING=OFF
#   cmake --build build-arm64
#
# The target's C library and libstdc++ come with the compiler under
# /usr/aarch64-linux-gnu; nothing of the arm64 architecture is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Headers and libraries from the target's tree only, programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
