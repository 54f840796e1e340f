# CPack: a Debian package and a tarball on Linux, a disk image on macOS.
#   cmake --build <build> && (cd <build> && cpack)
# The Debian package depends on the shared libraries the executable links (found by dpkg-shlibdeps) and
# on what Qt loads at run time: the GStreamer plugins that play the MP4 demos and Qt's Wayland platform
# plugin (qt6-wayland), so that the application runs natively in a Wayland session (the default of GNOME
# and KDE Plasma) instead of through XWayland. Qt's X11 platform, TLS and SVG plugins come with
# libqt6gui6, libqt6network6 and libqt6svg6, which the executable links anyway.
# scripts/test-package.sh builds both and checks them.

set(CPACK_PACKAGE_NAME duvazuda)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora <velmora@duvazuda.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Velmora’s Duvazuda: a portfolio of software projects with their demos")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Browses the projects of one software engineer, fetched from a small web API: their stories, "
       "technologies and links, with demo recordings. Works offline from a cache and checks once a day "
       "for a new release.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${DUVAZUDA_WEBSITE_ORIGIN})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Duvazuda")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/;/build[^/]*/")

if(APPLE)
  set(CPACK_GENERATOR DragNDrop)
  set(CPACK_DMG_VOLUME_NAME "Velmora’s Duvazuda")
  set(CPACK_PACKAGE_FILE_NAME "Duvazuda-${PROJECT_VERSION}")
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_PACKAGE_FILE_NAME "duvazuda-${PROJECT_VERSION}-${DUVAZUDA_BUILD_NUMBER}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${DUVAZUDA_BUILD_NUMBER})
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav, qt6-wayland")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, qt6-gtk-platformtheme, qt6-translations-l10n")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
endif()

if(NOT APPLE)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/duvazuda)
endif()

include(CPack)
