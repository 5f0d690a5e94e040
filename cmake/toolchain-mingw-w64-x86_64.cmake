# Windows x64 from Linux with Debian's MinGW-w64 (g++-mingw-w64-x86-64, libz-mingw-w64-dev).
# The posix flavour of the compiler: the win32 one of GCC 12 has no std::mutex or std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(SONITAG_CROSS_TRIPLE x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${SONITAG_CROSS_TRIPLE}-gcc-posix ${SONITAG_CROSS_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${SONITAG_CROSS_TRIPLE}-g++-posix ${SONITAG_CROSS_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${SONITAG_CROSS_TRIPLE}-windres)
find_program(SONITAG_DLLTOOL NAMES ${SONITAG_CROSS_TRIPLE}-dlltool REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${SONITAG_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib into the add-on itself, not beside it as zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
