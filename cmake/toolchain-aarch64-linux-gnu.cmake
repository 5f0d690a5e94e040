# Linux arm64 from Linux x64 with Debian's cross compiler (g++-aarch64-linux-gnu). zlib comes
# from the arm64 multiarch package (zlib1g-dev:arm64), found under the usual system paths.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SONITAG_CROSS_TRIPLE aarch64-linux-gnu)

find_program(CMAKE_C_COMPILER NAMES ${SONITAG_CROSS_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${SONITAG_CROSS_TRIPLE}-g++ REQUIRED)

set(CMAKE_LIBRARY_ARCHITECTURE ${SONITAG_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${SONITAG_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# zlib into the add-on itself, so it needs no libz.so.1 of the right architecture.
set(ZLIB_USE_STATIC_LIBS ON)
