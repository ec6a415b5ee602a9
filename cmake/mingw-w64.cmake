# Cross-builds the Windows side (core library, Win32 layer, helper, simulated logger and
# their tests) with mingw-w64, and runs the results under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MARLWICK_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix thread model: the standard library's threads and mutexes work with it.
set(CMAKE_C_COMPILER ${MARLWICK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MARLWICK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MARLWICK_MINGW_TRIPLE}-windres)

# GoogleTest for mingw is built into a prefix of its own (scripts/build-win32); name it with
# CMAKE_PREFIX_PATH.
set(CMAKE_FIND_ROOT_PATH /usr/${MARLWICK_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: the programs then run in any Wine prefix without extra DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Every test (and GoogleTest's discovery at build time) runs under Wine in a private prefix
# of the build tree, as on a Japanese system: Wine reads LC_ALL even when glibc lacks the
# locale, and then takes code page 932 as the ANSI code page. The prefix's "null" graphics
# driver gives real windows and window messages without an X display (tests/wine sets it).
# cmake/wine-run repeats a run that Wine's loader broke at exit.
set(MARLWICK_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix for the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env WINEPREFIX=${MARLWICK_WINEPREFIX} WINEDEBUG=-all LC_ALL=ja_JP.UTF-8
    WINEDLLOVERRIDES=mscoree,mshtml= ${CMAKE_CURRENT_LIST_DIR}/wine-run)
