# SPDX-License-Identifier: GPL-3.0-or-later
# A Debian package of what cmake/Install.cmake installs, under /usr:
#   cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DKORAVEL_BUILD_TESTS=OFF -DKORAVEL_BUILD_BENCH=OFF
#   cmake --build build-pkg && (cd build-pkg && cpack -G DEB)
# tools/package.sh does exactly this.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME koravel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Maintainer field: the name, with the address where the build gives one.
# dpkg takes a name alone; no address is made up for it.
if(KORAVEL_CONTACT_EMAIL)
  set(CPACK_PACKAGE_CONTACT "Koravel developers <${KORAVEL_CONTACT_EMAIL}>")
else()
  set(CPACK_PACKAGE_CONTACT "Koravel developers")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reminders and alarms that ring at the time you set")
set(CPACK_PACKAGE_DESCRIPTION [[
Koravel keeps a list of reminders, each with a title, a text, a repeat mode
(once, hourly, daily, weekly, monthly, yearly) and a moment to the second. It
lives in the notification area and opens an always-on-top alarm window when a
reminder comes due. Reminders that came due while it was not running are moved
on to their next moment when it starts. The interface is in Chinese or
English, following the desktop's language.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries the program links. What it loads by name
# is added here: Qt's SVG plugins draw every icon of the windows, and the
# interface asks for a Song-style CJK face.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, fonts-arphic-uming")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
