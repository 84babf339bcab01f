# Helpers shared by every folder's CMakeLists.txt.

# framescope_cli_command(SOURCES a.cpp ... LIBS target ...)
# Adds subcommands to framescope-cli from the folder that owns their libraries, so a partial
# build (FRAMESCOPE_COMPONENTS) still links.
function(framescope_cli_command)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  foreach(src ${ARG_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR}/cli)
    set_property(GLOBAL APPEND PROPERTY FRAMESCOPE_CLI_SOURCES ${abs})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY FRAMESCOPE_CLI_LIBS ${ARG_LIBS})
endfunction()

# framescope_add_test(NAME SOURCES ... LIBS ... [LABELS threads|slow|gui ...] [WORKING_DIRECTORY dir])
# One GoogleTest binary per area; tests of threaded code carry the label "threads" so the
# ThreadSanitizer configuration runs them. A test named for the corpus or the shared tables
# ("...Corpus...", "...SharedTables...") reads them beside the source tree and carries the label "corpus",
# the one label a run may skip. CTest counts GoogleTest's skips as skipped, not passed, so scripts/test can refuse them.
function(framescope_add_test name)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    FRAMESCOPE_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    FRAMESCOPE_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    FRAMESCOPE_WITH_CLI=$<BOOL:$<IN_LIST:cli,${FRAMESCOPE_COMPONENTS}>>)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
    DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS
    PROPERTIES ENVIRONMENT "FRAMESCOPE_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  # Properties are set after discovery: the discovery script splits list values apart.
  set(properties_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  string(CONFIGURE [=[
foreach(t IN LISTS @name@_TESTS)
  set(labels "@ARG_LABELS@")
  if(t MATCHES "Corpus|SharedTables")
    list(APPEND labels corpus)
  endif()
  set_tests_properties("${t}" PROPERTIES LABELS "${labels}" SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endforeach()
]=] body @ONLY)
  file(WRITE ${properties_script} "${body}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_script})
endfunction()

# framescope_export_only(target symbol ...): a version script that keeps only the named exports.
function(framescope_export_only target)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.map)
  list(JOIN ARGN ";\n    " syms)
  file(WRITE ${script} "{\n  global:\n    ${syms};\n  local: *;\n};\n")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
