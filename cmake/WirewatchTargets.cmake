# The layers as targets. Every target of ours links wirewatch_warnings PRIVATE: the warning
# options belong to our own code, never to GoogleTest's or Qt's headers and sources.
add_library(wirewatch_warnings INTERFACE)
target_compile_options(wirewatch_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  $<$<BOOL:${WIREWATCH_WERROR}>:-Werror>
  # GCC 12 at -O3 reports overlapping copies inside std::string's own inlined code (GCC bug
  # 105329), for instance for "x" + std::string.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)

# wirewatch_core_library(NAME FOLDER DEPENDS...): the static library of one core folder, over the
# core libraries it builds on. Core code includes no toolkit or OS header.
function(wirewatch_core_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARGN} PRIVATE wirewatch_warnings)
endfunction()
