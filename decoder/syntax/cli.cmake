# framescope-cli decode: decodes through libcv_meliora.so, loaded at run time; only the ADIF header is
# read with the decoder's own input side, linked in (detect links it too).
add_library(meliora_public_header INTERFACE)
target_include_directories(meliora_public_header INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../include)
framescope_cli_command(SOURCES DecodeCommand.cpp AdifStart.cpp LIBS meliora_public_header meliora_internal framescope_platform)

# The command loads the library from its own folder, so building it builds the library too.
function(framescope_decode_command_needs_library)
  if(TARGET framescope-cli AND TARGET cv_meliora)
    add_dependencies(framescope-cli cv_meliora)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL framescope_decode_command_needs_library)
