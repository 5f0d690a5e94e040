# Linux x64 with Debian's g++, against the system root in SONITAG_SYSROOT (see linux_sysroot.cmake).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SONITAG_CROSS_TRIPLE x86_64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux_sysroot.cmake)
