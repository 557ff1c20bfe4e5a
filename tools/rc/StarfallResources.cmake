# starfall_add_resources(TARGET path/to/prog.rc)
#
# Compiles the resource description with tools/rc at build time and links the resulting table
# into TARGET, an executable: the generated object goes straight into it (not through a static
# library, which would let the linker drop it together with its registering initialiser).
# The table is rebuilt when the description, a picture it lists, or rc itself changes; editing
# the description also reconfigures, so the list of pictures stays current.
function(starfall_add_resources target description)
  get_filename_component(rc_file "${description}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(rc_dir "${rc_file}" DIRECTORY)
  get_filename_component(rc_stem "${rc_file}" NAME_WE)
  get_target_property(kind ${target} TYPE)
  if(NOT kind STREQUAL "EXECUTABLE")
    message(FATAL_ERROR "starfall_add_resources: ${target} is not an executable; a static library "
                        "would let the linker drop the table's registering initialiser")
  endif()
  if(NOT EXISTS "${rc_file}")
    message(FATAL_ERROR "starfall_add_resources: no resource description ${rc_file}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${rc_file}")

  # Same reading as rc's for the file names; rc itself reports every malformed line. A file that
  # does not exist yet is left out, so that rc (not the build tool) names it with its line.
  set(pictures "")
  file(STRINGS "${rc_file}" lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*[A-Za-z0-9_]+[ \t]+[Bb][Ii][Tt][Mm][Aa][Pp][ \t]+([A-Za-z \t]*)\"([^\"]+)\"")
      string(REPLACE "\\\\" "/" picture "${CMAKE_MATCH_2}")
      string(REPLACE "\\" "/" picture "${picture}")
      get_filename_component(picture "${picture}" ABSOLUTE BASE_DIR "${rc_dir}")
      if(EXISTS "${picture}")
        list(APPEND pictures "${picture}")
      endif()
    endif()
  endforeach()

  set(generated "${CMAKE_CURRENT_BINARY_DIR}/${target}_${rc_stem}_resources.cpp")
  add_custom_command(
    OUTPUT "${generated}"
    COMMAND rc "${rc_file}" -o "${generated}"
    DEPENDS rc "${rc_file}" ${pictures}
    COMMENT "Compiling resources ${description} for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${generated}")
  target_link_libraries(${target} PRIVATE res)
endfunction()
