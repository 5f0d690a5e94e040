# Shared by the Linux toolchains: Debian's compiler for SONITAG_CROSS_TRIPLE, and, where
# SONITAG_SYSROOT names an older system's root (scripts/older_glibc.sh makes one), that system's C
# library and zlib in place of the build machine's, so that the add-on asks for no newer glibc
# than that system has.
set(CMAKE_SYSTEM_NAME Linux)
find_program(CMAKE_C_COMPILER NAMES ${SONITAG_CROSS_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${SONITAG_CROSS_TRIPLE}-g++ REQUIRED)
set(CMAKE_LIBRARY_ARCHITECTURE ${SONITAG_CROSS_TRIPLE})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SONITAG_SYSROOT)
if(SONITAG_SYSROOT)
  set(CMAKE_SYSROOT ${SONITAG_SYSROOT})
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  # gcc looks in its own prefix's library folders before the sysroot's, and would find the build
  # machine's newer C library there: the sysroot's come first.
  set(SONITAG_SYSROOT_LIBRARY_DIRS "-L${SONITAG_SYSROOT}/usr/lib/${SONITAG_CROSS_TRIPLE} -L${SONITAG_SYSROOT}/lib/${SONITAG_CROSS_TRIPLE}")
  set(CMAKE_C_STANDARD_LIBRARIES_INIT "${SONITAG_SYSROOT_LIBRARY_DIRS}")
  set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "${SONITAG_SYSROOT_LIBRARY_DIRS}")
  # The compiler's own C++ library was built for the newer glibc; this fills in what it asks of it.
  set(SONITAG_TOOLCHAIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/glibc_single_threaded.c)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# zlib into the add-on itself, so it needs no libz.so.1 of the right version and architecture.
set(ZLIB_USE_STATIC_LIBS ON)
