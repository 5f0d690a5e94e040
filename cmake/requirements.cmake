# What a build asks of the machine beyond CMake itself, checked before anything is compiled. Each
# failure is one line that starts with "sonitag needs", which scripts/install.js passes on as it is.
set(SONITAG_CXX_MINIMUM_GNU 10)
set(SONITAG_CXX_MINIMUM_Clang 12)
set(SONITAG_CXX_MINIMUM_AppleClang 13)
set(SONITAG_CXX_MINIMUM ${SONITAG_CXX_MINIMUM_${CMAKE_CXX_COMPILER_ID}})
if(SONITAG_CXX_MINIMUM AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS SONITAG_CXX_MINIMUM)
  message(FATAL_ERROR "sonitag needs a C++20 compiler (GCC 10, Clang 12 or newer); "
                      "${CMAKE_CXX_COMPILER} is ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
endif()

find_package(ZLIB)
if(NOT ZLIB_FOUND)
  message(FATAL_ERROR "sonitag needs the zlib headers and library (Debian and Ubuntu: zlib1g-dev, "
                      "Fedora and RHEL: zlib-devel, Alpine: zlib-dev)")
endif()

# A glibc older than 2.34 keeps the thread functions in libpthread.
find_package(Threads REQUIRED)
