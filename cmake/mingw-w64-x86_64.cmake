# Cross build for 64-bit Windows with mingw-w64, POSIX thread model (the
# engine uses std::thread and std::mutex).
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The Windows builds of OpenCV, glbinding and GoogleTest are looked up in
# VORLITH_WIN_DEPS (scripts/windows-deps.sh puts them there).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT VORLITH_WIN_DEPS)
  if(DEFINED ENV{VORLITH_WIN_DEPS})
    set(VORLITH_WIN_DEPS "$ENV{VORLITH_WIN_DEPS}")
  else()
    set(VORLITH_WIN_DEPS "/var/cache/vorlith-win/prefix")
  endif()
endif()
set(VORLITH_WIN_DEPS "${VORLITH_WIN_DEPS}" CACHE PATH "Prefix of the Windows builds of the dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORLITH_WIN_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${VORLITH_WIN_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine.
find_program(VORLITH_WINE NAMES wine wine64)
if(VORLITH_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VORLITH_WINE}")
endif()
