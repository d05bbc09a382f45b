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

# wirewatch_windows_identity(TARGET DESCRIPTION TEXT [GUI]): the executable's application
# manifest and version resource. The manifest asks for the starter's own rights (asInvoker),
# names Vista to 11 as the systems it was made for, and, for a program with windows (GUI), has
# it scale itself: per-monitor DPI awareness v2 where Windows has it (10 from 1703), else
# system-wide awareness, so that Windows never stretches its pixels. No common controls are
# used, so none are asked for.
function(wirewatch_windows_identity target)
  cmake_parse_arguments(ARG "GUI" "DESCRIPTION" "" ${ARGN})
  get_target_property(identity_name ${target} OUTPUT_NAME)
  if(NOT identity_name)
    set(identity_name ${target})
  endif()
  get_target_property(suffix ${target} SUFFIX)
  if(NOT suffix)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  set(identity_file ${identity_name}${suffix})
  string(REPLACE "." ";" numbers ${PROJECT_VERSION})
  list(LENGTH numbers given)
  foreach(i RANGE ${given} 3)
    list(APPEND numbers 0)
  endforeach()
  list(SUBLIST numbers 0 4 numbers)
  list(JOIN numbers "." identity_version)
  list(JOIN numbers "," identity_commas)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "64")
    set(identity_architecture amd64)
  else()
    set(identity_architecture x86)
  endif()
  set(identity_settings "")
  if(ARG_GUI)
    string(CONCAT identity_settings
      "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
      "    <windowsSettings>\n"
      "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>\n"
      "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, system</dpiAwareness>\n"
      "    </windowsSettings>\n"
      "  </application>\n")
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/identity)
  set(identity_manifest ${dir}/${identity_file}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows-manifest.xml.in ${identity_manifest} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows-version.rc.in ${dir}/${identity_file}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${identity_file}.rc)
  set_source_files_properties(${dir}/${identity_file}.rc PROPERTIES OBJECT_DEPENDS
                              ${identity_manifest})
endfunction()
