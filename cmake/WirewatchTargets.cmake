# The layers as targets. Every target of ours links wirewatch_warnings PRIVATE: the warning
# options belong to our own code, never to GoogleTest's or Qt's headers and sources.
add_library(wirewatch_warnings INTERFACE)
target_compile_options(wirewatch_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  $<$<BOOL:${WIREWATCH_WERROR}>:-Werror>
  # GCC 12 at -O3 reports overlapping copies inside std::string's own inlined code (GCC bug
  # 105329), for instance for "x" + std::string.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)

# Each target sees only the folders it links. No folder of the source tree is an include
# directory: a target's headers are reached through an include tree of its own in the build
# directory, build/include/TARGET/, which holds a link to each of its folders (or single headers)
# under the path that the code writes, and that tree is the target's PUBLIC include directory.
# So "linux/iftable/LinkRow.h" is found by wirewatch_linux_iftable, by what links it and by
# nothing else; an include of a folder that a target does not link fails to compile, with the
# header's name. The layer rules themselves (which folder may link which) are checked apart, in
# the test command (tests/layers/).
#
# wirewatch_headers(TARGET PATH...): PATH, each a folder or a header of the source tree, is
# TARGET's, under the same path from its include tree.
function(wirewatch_headers target)
  set(tree ${CMAKE_BINARY_DIR}/include/${target})
  foreach(path IN LISTS ARGN)
    get_filename_component(parent ${tree}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${tree}/${path} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${tree})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${tree})
  else()
    target_include_directories(${target} PUBLIC ${tree})
  endif()
endfunction()

# wirewatch_folder_library(NAME FOLDER [HEADERS PATH...]): the static library of the sources of
# FOLDER, with FOLDER (and the further PATHs, such as a forwarding header beside it) as its
# headers. Its dependencies are the caller's to link.
function(wirewatch_folder_library name folder)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  add_library(${name} STATIC ${sources})
  wirewatch_headers(${name} ${folder} ${ARG_HEADERS})
  target_link_libraries(${name} PRIVATE wirewatch_warnings)
endfunction()

# wirewatch_core_library(NAME FOLDER DEPENDS...): the static library of one core folder, over the
# core libraries it builds on. Core code includes no toolkit or OS header.
function(wirewatch_core_library name folder)
  wirewatch_folder_library(${name} ${folder})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()
