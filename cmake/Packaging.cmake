# The program as a desktop program: its menu entry, icon and software-centre
# description, and a Debian package of the whole install.
set(REELQUIST_ID org.example.reelquist)
install(FILES ${PROJECT_SOURCE_DIR}/data/${REELQUIST_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/${REELQUIST_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/reelquist.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${REELQUIST_ID}.svg)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/reelquist.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${REELQUIST_ID}.png)
endforeach()

# cmake --build build --target package  ->  build/reelquist_<version>_<arch>.deb
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME reelquist)
set(CPACK_PACKAGE_VENDOR "The Reelquist Project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue of a personal film collection")
set(CPACK_PACKAGE_DESCRIPTION "A desktop catalogue for a personal film collection: one film at a time in one
window, five view orders, searching, a browse grid, counts, lookup lists and reports.")
set(CPACK_PACKAGE_CONTACT "The Reelquist Project <sales@reelquist.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://reelquist.example.org/)
# The libraries the programs link come from dpkg-shlibdeps; what Qt loads at
# run time (the SQLite driver, the X11 platform plugin) and the fonts the
# windows and reports ask for by name are added here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins, fonts-liberation2, fonts-dejavu-core")
# A General MIDI sound font, for the About window's tune.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont | fluid-soundfont-gm")
include(CPack)
