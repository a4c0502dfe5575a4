# Cross build of the 32-bit Windows program with MinGW-w64 (Debian's g++-mingw-w64-i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(XIAOSHI_MINGW_PREFIX i686-w64-mingw32)
# The posix thread model: GoogleTest needs std::mutex, which the win32 model
# lacks in this GCC. Programs link its runtime statically, so they still import
# only system DLLs.
set(CMAKE_C_COMPILER ${XIAOSHI_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${XIAOSHI_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${XIAOSHI_MINGW_PREFIX}-windres)

# Look for libraries and headers in the MinGW sysroot only, never the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${XIAOSHI_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine, each in a private prefix (see tests/backends/win32).
find_program(XIAOSHI_WINE wine)
if(XIAOSHI_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/backends/win32/wine-run)
endif()
