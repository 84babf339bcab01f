# Where `cmake --install` puts things: the programs in bin/, everything they load at run time
# in one private folder of lib/. The programs find that folder relative to their own location
# (run path and library lookup), so an installed tree can move.
include(GNUInstallDirs)
# The viewer's desktop id: names its desktop entry and icon.
set(FRAMESCOPE_APP_ID com.brelmont.Framescope)
set(FRAMESCOPE_INSTALL_LIBRARYDIR lib/framescope)
file(RELATIVE_PATH FRAMESCOPE_LIBRARY_FOLDER_FROM_PROGRAM
  /${CMAKE_INSTALL_BINDIR} /${FRAMESCOPE_INSTALL_LIBRARYDIR})

# framescope_install_program(target): a program in bin/.
function(framescope_install_program target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${FRAMESCOPE_LIBRARY_FOLDER_FROM_PROGRAM}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# framescope_install_libraries(target ...): shared objects loaded at run time, in the private
# folder. They are mapped, not executed, so they carry no execute bit.
function(framescope_install_libraries)
  install(TARGETS ${ARGN} LIBRARY DESTINATION ${FRAMESCOPE_INSTALL_LIBRARYDIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
