# Linux arm64 from Linux x64 with Debian's cross compiler (g++-aarch64-linux-gnu), against the
# system root in SONITAG_SYSROOT (see linux_sysroot.cmake) or, without one, the arm64 multiarch
# packages (zlib1g-dev:arm64) under the usual system paths.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SONITAG_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux_sysroot.cmake)
if(NOT SONITAG_SYSROOT)
  set(CMAKE_FIND_ROOT_PATH /usr/${SONITAG_CROSS_TRIPLE})
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
endif()
