# Cross-building for 64-bit Windows with Debian's mingw-w64 compilers, the
# posix thread model (std::thread, std::mutex). Everything is linked
# statically, so each program is one .exe that needs no DLL beyond Windows'
# own.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DQV_WINDOWS_PREFIX=<folder holding the cross-built libraries> ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QV_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QV_MINGW_TRIPLE} ${QV_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and test discovery run the programs under wine, without a display,
# in a wine prefix of the build's own (QV_WINEPREFIX, default: wine/ in the
# build folder), with the address space's randomization off for wine and
# every program it starts (setarch -R; scripts/test-windows.sh says why).
find_program(QV_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(QV_SETARCH setarch)
if(QV_WINE64)
  if(NOT QV_WINEPREFIX)
    set(QV_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
  endif()
  set(QV_UNRANDOMIZED)
  if(QV_SETARCH)
    set(QV_UNRANDOMIZED ${QV_SETARCH} -R)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${QV_UNRANDOMIZED} env WINEDEBUG=-all WINEPREFIX=${QV_WINEPREFIX}
      DISPLAY= ${QV_WINE64})
endif()
