# framescope-cli decode: uses only the public header and loads libcv_meliora.so at run time.
add_library(meliora_public_header INTERFACE)
target_include_directories(meliora_public_header INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../include)
framescope_cli_command(SOURCES DecodeCommand.cpp AdifStart.cpp LIBS meliora_public_header framescope_platform)

# The command loads the library from its own folder, so building it builds the library too.
function(framescope_decode_command_needs_library)
  if(TARGET framescope-cli AND TARGET cv_meliora)
    add_dependencies(framescope-cli cv_meliora)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL framescope_decode_command_needs_library)
