# Installing the reader on a desktop (GNUInstallDirs: the program, the desktop entry, the AppStream
# file and the icons in the hicolor theme) and the Debian package CPack builds from that.
include(GNUInstallDirs)

set(VESK_RELEASE_DATE "2026-12-15") # the date of PROJECT_VERSION's release, for the AppStream file
set(VESK_WEB_URL "https://vesk-rss.example.org" CACHE STRING
    "The project's web address: homepage and screenshot addresses of the AppStream file")
set(VESK_MAINTAINER "The Vesk developers <vesk-rss@example.org>" CACHE STRING
    "Maintainer field of the Debian package")

set(VESK_DESKTOP_DIR ${CMAKE_CURRENT_SOURCE_DIR}/resources/desktop)
set(VESK_APP_ID org.vesk.RssReader)
configure_file(${VESK_DESKTOP_DIR}/${VESK_APP_ID}.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/desktop/${VESK_APP_ID}.metainfo.xml @ONLY)

# The PNG icons are drawn from the SVG at build time.
find_program(VESK_RSVG_CONVERT rsvg-convert REQUIRED)
set(VESK_ICON_PNGS)
foreach(size 48 128 256)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/desktop/icons/${size}x${size}/${VESK_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/desktop/icons/${size}x${size}
    COMMAND ${VESK_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${VESK_DESKTOP_DIR}/${VESK_APP_ID}.svg
    DEPENDS ${VESK_DESKTOP_DIR}/${VESK_APP_ID}.svg
    COMMENT "Drawing the ${size} pixel icon")
  list(APPEND VESK_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(vesk_icons ALL DEPENDS ${VESK_ICON_PNGS})

install(TARGETS vesk-rss RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The browser module, where the program looks for it: ../<libdir>/vesk-rss/modules from its own folder.
install(TARGETS vesk-webview LIBRARY DESTINATION ${VESK_WEBVIEW_INSTALLED} PERMISSIONS OWNER_READ OWNER_WRITE
                                                                            GROUP_READ WORLD_READ)
install(FILES ${VESK_DESKTOP_DIR}/${VESK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/desktop/${VESK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VESK_DESKTOP_DIR}/${VESK_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The manual pages and the package's documents, compressed as Debian wants them (gzip -9n: no
# name or time stamp inside, so a rebuild gives the same bytes): vesk-rss(1) and vesk-feeddump(1) in
# the man1 folder, the machine-readable copyright file and the changelog in /usr/share/doc/vesk-rss.
find_program(VESK_GZIP gzip REQUIRED)
set(VESK_CHANGELOG_DATE "Tue, 15 Dec 2026 12:00:00 +0000") # VESK_RELEASE_DATE as a changelog writes it
set(VESK_DOC_GZ)
foreach(page vesk-rss vesk-feeddump)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page}.1.in ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 @ONLY)
  list(APPEND VESK_DOC_GZ man/${page}.1)
endforeach()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/resources/debian/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog @ONLY)
list(APPEND VESK_DOC_GZ doc/changelog)
set(VESK_DOC_GZ_FILES)
foreach(file IN LISTS VESK_DOC_GZ)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz
    COMMAND ${VESK_GZIP} -9nf -k ${CMAKE_CURRENT_BINARY_DIR}/${file}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${file}
    COMMENT "Compressing ${file}")
  list(APPEND VESK_DOC_GZ_FILES ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz)
endforeach()
add_custom_target(vesk_docs ALL DEPENDS ${VESK_DOC_GZ_FILES})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/vesk-rss.1.gz ${CMAKE_CURRENT_BINARY_DIR}/man/vesk-feeddump.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vesk-rss)

# The Debian package: vesk-rss_<version>_<arch>.deb. Library dependencies are worked out by
# dpkg-shlibdeps from what the program and its browser module link; glib-networking is loaded as a GIO module (TLS for
# HTTPS), which no link shows, so it is named. The icon and desktop caches are refreshed by the
# triggers of hicolor-icon-theme and desktop-file-utils: no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesk-rss)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vesk developers")
set(CPACK_PACKAGE_CONTACT ${VESK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small desktop RSS news reader")
set(CPACK_PACKAGE_DESCRIPTION
    "Keep a list of feeds, download one and read its items in a list and each item\nas a page in the content window. Feeds are checked and repaired before they\nare read. Feed links from the browser are handed to the reader.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VESK_WEB_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "glib-networking")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
include(CPack)
