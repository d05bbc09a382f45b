# 64-bit Windows: cmake -S . -B build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
set(WIREWATCH_MINGW_TRIPLE x86_64-w64-mingw32)
set(WIREWATCH_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
