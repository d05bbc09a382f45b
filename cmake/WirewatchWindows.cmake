# What a Windows build needs besides the toolchain: Wine as the emulator that runs the test
# programs (gtest discovery at build time and ctest alike), and GoogleTest built from Debian's
# sources with the same compiler.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(WIREWATCH_WINE wine REQUIRED)
  set(WIREWATCH_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH
      "The Wine prefix that the test programs of this build run in")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
endif()

if(WIREWATCH_TESTS AND NOT TARGET GTest::gtest)
  set(WIREWATCH_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (libgtest-dev)")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${WIREWATCH_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest
                   EXCLUDE_FROM_ALL SYSTEM)  # it names its targets GTest::gtest and so on
endif()

# The oldest Windows the programs run on is Vista (6.0): they import GetTickCount64 and the
# interface table's 64-bit calls, and their icons hold PNG pictures. The headers offer what it
# has, and the PE headers say so, so that an older Windows refuses the file instead of failing
# at its first missing import.
add_compile_definitions(_WIN32_WINNT=0x0600 WINVER=0x0600)
add_link_options(-Wl,--major-subsystem-version,6,--minor-subsystem-version,0
                 -Wl,--major-os-version,6,--minor-os-version,0)
