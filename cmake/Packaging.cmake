# What the package holds besides the programs and libraries (their install rules are in each
# folder): manual pages and bash completion made by the built programs from their help pages,
# the desktop entry, the icon in the hicolor theme and Debian's copyright file; then CPack's
# Debian package (`cpack -G DEB` in a release build).
if(NOT TARGET framescope-cli OR FRAMESCOPE_SANITIZE OR FRAMESCOPE_FUZZ)
  return()
endif()

set(FRAMESCOPE_PACKAGE_MAINTAINER "Brelmont <framescope@brelmont.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(share ${CMAKE_BINARY_DIR}/share)
set(packaging_outputs)

# framescope_program_text(program option output): output holds what `program option` prints.
function(framescope_program_text program option output)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND $<TARGET_FILE:${program}> ${option} > ${output}
    DEPENDS ${program}
    COMMENT "Writing ${output}")
  set(packaging_outputs ${packaging_outputs} ${output} PARENT_SCOPE)
endfunction()

# framescope_manual_page(program): its page in section 1, compressed as Debian installs them.
function(framescope_manual_page program)
  set(page ${share}/man/man1/${program}.1)
  framescope_program_text(${program} --manpage ${page})
  add_custom_command(OUTPUT ${page}.gz
    COMMAND gzip -9n -c ${page} > ${page}.gz
    DEPENDS ${page})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(packaging_outputs ${packaging_outputs} ${page}.gz PARENT_SCOPE)
endfunction()

framescope_manual_page(framescope-cli)
framescope_program_text(framescope-cli --bash-completion ${share}/bash-completion/completions/framescope-cli)
install(FILES ${share}/bash-completion/completions/framescope-cli
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

if(TARGET framescope)
  framescope_manual_page(framescope)

  # The viewer in the menus, registered for AAC files (audio/x-aac is an alias of audio/aac).
  set(desktop_entry ${share}/applications/${FRAMESCOPE_APP_ID}.desktop)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/desktop/framescope.desktop.in ${desktop_entry} @ONLY)
  install(FILES ${desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  # The icon: the drawing itself, and the fixed sizes that menus without an SVG loader use.
  set(icon ${CMAKE_SOURCE_DIR}/cmake/icons/framescope.svg)
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${FRAMESCOPE_APP_ID}.svg)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  foreach(size 16 24 32 48 64 128 256)
    set(dir icons/hicolor/${size}x${size}/apps)
    set(png ${share}/${dir}/${FRAMESCOPE_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${share}/${dir}
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${icon}
      DEPENDS ${icon})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/${dir})
    list(APPEND packaging_outputs ${png})
  endforeach()
endif()

add_custom_target(framescope_packaging_files ALL DEPENDS ${packaging_outputs})

install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/framescope)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME framescope)
set(CPACK_PACKAGE_VENDOR Brelmont)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${FRAMESCOPE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "AAC ADTS stream viewer and validator")
# The long description, wrapped as Debian shows it.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Framescope inspects and validates AAC audio elementary streams in ADTS"
  "framing. Its viewer walks the frames of streams of many gigabytes and shows"
  "every header field; framescope-cli lists frames, decodes with its own AAC"
  "decoder, extracts the AAC stream of MPEG-2 TS/PS, MP4, MXF, AVI, WAV and ASF"
  "containers, and validates streams, reporting junk, parameter changes and"
  "undecodable frames as XML, CSV, TXT, HTML or PDF.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The Depends line comes from the libraries the binaries link (Qt, FFmpeg, cairo, pango).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
