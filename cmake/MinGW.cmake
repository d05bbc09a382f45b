# Shared part of the MinGW-w64 toolchain files: Debian's cross compilers with the posix thread
# model (the win32 model has no std::mutex, and its steady_clock follows the wall clock under
# Wine), linked statically so that each .exe needs only system DLLs. Executables run under Wine
# through the emulator that WirewatchWindows.cmake sets up.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${WIREWATCH_MINGW_PROCESSOR})

set(CMAKE_C_COMPILER ${WIREWATCH_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WIREWATCH_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${WIREWATCH_MINGW_TRIPLE}-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${WIREWATCH_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
