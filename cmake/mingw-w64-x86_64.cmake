# Cross-compiles the Windows build (kestrix.exe, Tape.exe) with Debian's
# mingw-w64, the POSIX-thread variant; the tests run under Wine.
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Executables that need no mingw DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The tests run under Wine through scripts/wine-run, which keeps Wine's
# start from failing now and then under the kernel's randomised layout.
# Wine's prefix (its C: drive and registry) is the build tree's own,
# whatever WINEPREFIX says, so that neither building nor testing writes
# into the user's ~/.wine.
find_program(KESTRIX_WINE wine)
if(KESTRIX_WINE)
  set(KESTRIX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env
    WINEPREFIX=${KESTRIX_WINE_PREFIX}
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
endif()
