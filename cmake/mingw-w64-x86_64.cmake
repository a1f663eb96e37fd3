# Cross build for Windows x86-64 with Debian's mingw-w64 toolchain, in its POSIX thread model
# (the tests use std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VECMATH_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VECMATH_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VECMATH_MINGW_PREFIX}-g++-posix)
set(CMAKE_ASM_COMPILER ${VECMATH_MINGW_PREFIX}-gcc-posix)
set(CMAKE_OBJDUMP ${VECMATH_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${VECMATH_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the Windows programs through wine; without it the build still works.
find_program(VECMATH_WINE NAMES wine wine64)
if(VECMATH_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VECMATH_WINE})
endif()
