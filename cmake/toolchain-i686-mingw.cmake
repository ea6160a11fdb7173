# Cross-compiles the 32-bit Windows DLLs and test programs with mingw-w64 (posix threads).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TARGET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
