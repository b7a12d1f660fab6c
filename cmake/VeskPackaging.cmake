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
