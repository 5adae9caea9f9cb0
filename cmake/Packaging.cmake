# The program as a desktop program: its menu entry, icon and software-centre
# description, its manual pages and licence, and a Debian package of the whole
# install.
set(REELQUIST_ID org.example.reelquist)
install(FILES ${PROJECT_SOURCE_DIR}/data/${REELQUIST_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/${REELQUIST_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/reelquist.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${REELQUIST_ID}.svg)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/reelquist.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${REELQUIST_ID}.png)
endforeach()

# The manual pages and the changelog, compressed as Debian keeps them (-n: no
# name or time stamp inside, so two builds give the same bytes).
find_program(REELQUIST_GZIP gzip REQUIRED)
set(compressed)
foreach(page reelquist reelquist-catalogue)
  configure_file(${PROJECT_SOURCE_DIR}/data/man/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  list(APPEND compressed man/${page}.1)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/doc/changelog COPYONLY)
list(APPEND compressed doc/changelog)
set(compressed_outputs)
foreach(file IN LISTS compressed)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}.gz
    COMMAND ${REELQUIST_GZIP} -9nf -k ${CMAKE_BINARY_DIR}/${file}
    DEPENDS ${CMAKE_BINARY_DIR}/${file} VERBATIM)
  list(APPEND compressed_outputs ${CMAKE_BINARY_DIR}/${file}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed_outputs})
install(FILES ${CMAKE_BINARY_DIR}/man/reelquist.1.gz ${CMAKE_BINARY_DIR}/man/reelquist-catalogue.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The licence in Debian's machine-readable form, the changelog, and the
# catalogue's format for those who open it in other SQLite tools.
set(REELQUIST_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/reelquist)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
  ${PROJECT_SOURCE_DIR}/docs/catalogue.md DESTINATION ${REELQUIST_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME reelquist)

# The Debian package: scripts/package.sh configures a build of its own with
# this option, so the everyday build keeps its own flags and speed.
#   scripts/package.sh  ->  build-deb/reelquist_<version>_<arch>.deb
option(REELQUIST_DEBIAN_PACKAGE "Build for the Debian package: Debian's build flags, and the package target" OFF)
if(NOT REELQUIST_DEBIAN_PACKAGE)
  return()
endif()
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The Debian package is built with -DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does so).")
endif()

# Debian's own build flags, with every hardening feature (bindnow and PIE
# too), as a Debian maintainer's build gets them. They stand in for the build
# type's flags: configure with an empty CMAKE_BUILD_TYPE.
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE deb_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(CMAKE_CXX_FLAGS "${deb_CPPFLAGS} ${deb_CXXFLAGS}")
set(CMAKE_EXE_LINKER_FLAGS "${deb_LDFLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS "${deb_LDFLAGS}")
set(CMAKE_MODULE_LINKER_FLAGS "${deb_LDFLAGS}")
message(STATUS "Debian build flags: ${CMAKE_CXX_FLAGS} | ${deb_LDFLAGS}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME reelquist)
set(CPACK_PACKAGE_VENDOR "The Reelquist Project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue of a personal film collection")
# Lines of at most 80 characters, as the control file's description wants them.
set(CPACK_PACKAGE_DESCRIPTION "A desktop catalogue for a personal film collection: one film at a time in
one window, five view orders, searching, a browse grid, counts, lookup lists,
reports, and CSV export and import that survive spreadsheets. The catalogue is
one SQLite file in the user's data folder.")
set(CPACK_PACKAGE_CONTACT "The Reelquist Project <sales@reelquist.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://reelquist.example.org/)
# The libraries the programs link come from dpkg-shlibdeps; what Qt loads at
# run time (the SQLite driver, the X11 platform plugin) and the fonts the
# windows and reports ask for by name are added here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins, fonts-liberation2, fonts-dejavu-core")
# Wayland's platform plugin (the program runs on Wayland, else X11), the GTK
# platform theme that gives GNOME-like desktops their own file dialogs, and a
# General MIDI sound font for the About window's tune.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-gtk-platformtheme, timgm6mb-soundfont | fluid-soundfont-gm")
# Stripped as Debian strips: symbols, and the compiler's notes and comments.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianStrip.cmake)
include(CPack)
