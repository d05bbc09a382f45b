# 32-bit Windows: cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(WIREWATCH_MINGW_TRIPLE i686-w64-mingw32)
set(WIREWATCH_MINGW_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
