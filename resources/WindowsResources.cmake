# On Windows the files are the program's own resources, compiled from a generated .rc: each
# CUSTOM/NAME as the resource NAME of type "CUSTOM", each ICON/NAME.png as the icon NAME: an icon
# file made at build time of that picture and of the same picture at each other size,
# ICON/NAME@SIZE.png. Names are kept as the files spell them; Windows compares resource names
# without regard to case.
set(WIREWATCH_DEVCON_TOOL ${CMAKE_CURRENT_SOURCE_DIR}/CUSTOM/DEVCON.EXE CACHE FILEPATH
    "The file embedded as the CUSTOM resource DEVCON.EXE")

set(rc ${CMAKE_CURRENT_BINARY_DIR}/wirewatch.rc)
set(rc_text "// Generated from resources/ by resources/WindowsResources.cmake.\n")
set(rc_inputs ${WIREWATCH_DEVCON_TOOL})
foreach(file IN LISTS RESOURCE_FILES)
  get_filename_component(type_dir ${file} DIRECTORY)
  get_filename_component(type ${type_dir} NAME)
  get_filename_component(name ${file} NAME)
  if(type STREQUAL "ICON" AND name MATCHES "@")
    continue()  # a size of another icon's picture
  elseif(type STREQUAL "ICON")
    get_filename_component(stem ${name} NAME_WLE)
    get_filename_component(extension ${name} LAST_EXT)
    file(GLOB sizes ${type_dir}/${stem}@*${extension})
    set(content ${CMAKE_CURRENT_BINARY_DIR}/icons/${name}.ico)
    add_custom_command(OUTPUT ${content}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons
      COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/png-to-ico.sh ${content} ${file} ${sizes}
      DEPENDS ${file} ${sizes} ${CMAKE_SOURCE_DIR}/cmake/png-to-ico.sh)
  elseif(type STREQUAL "CUSTOM" AND name STREQUAL "DEVCON.EXE")
    set(content ${WIREWATCH_DEVCON_TOOL})
  else()
    set(content ${file})
  endif()
  list(APPEND rc_inputs ${content})
  # windres joins a quoted name to the quoted file name before it; a LANGUAGE statement between
  # them keeps them apart, and makes every resource language-neutral.
  string(APPEND rc_text "LANGUAGE 0, 0\n\"${name}\" ${type} \"${content}\"\n")
endforeach()
file(CONFIGURE OUTPUT ${rc} CONTENT "${rc_text}")

add_library(wirewatch_resources STATIC ${rc} ${rc_inputs})
set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${rc_inputs}")
set_target_properties(wirewatch_resources PROPERTIES LINKER_LANGUAGE CXX)
