# SPDX-License-Identifier: GPL-3.0-or-later
# Installs Koravel as a desktop expects it under any prefix (/usr for the
# package, ~/.local for one user): the program on the PATH, a menu entry and
# AppStream metadata named by the application id, the icon under that id, and
# a manual page.
include(GNUInstallDirs)

# The reverse-DNS name the desktop knows Koravel by; dist/ names its files by it.
set(KORAVEL_APP_ID io.github.koravel.Koravel)
set(KORAVEL_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)
set(KORAVEL_ICON_SVG ${PROJECT_SOURCE_DIR}/src/ui/res/koravel.svg)

install(TARGETS koravel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The sound plugin, loaded with the first alarm (src/CMakeLists.txt tells the
# program where).
install(TARGETS koravel_sound LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/koravel)
# A desktop session's PATH holds /usr/bin, but need not hold another prefix's
# bin folder (~/.local/bin): there the menu entry names the program by its
# full path.
install(CODE "
  set(koravel_entry_source [[${KORAVEL_DIST_DIR}/${KORAVEL_APP_ID}.desktop]])
  set(koravel_entry_dir [[${CMAKE_INSTALL_DATADIR}/applications]])
  set(koravel_program [[${CMAKE_INSTALL_BINDIR}/koravel]])")
install(CODE [[
  file(READ "${koravel_entry_source}" entry)
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(program "${CMAKE_INSTALL_PREFIX}/${koravel_program}")
    if(program MATCHES " ")
      set(program "\"${program}\"")
    endif()
    string(REPLACE "\nExec=koravel\n" "\nExec=${program}\n" entry "${entry}")
  endif()
  get_filename_component(name "${koravel_entry_source}" NAME)
  set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${koravel_entry_dir}/${name}")
  message(STATUS "Installing: ${target}")
  file(WRITE "${target}" "${entry}")
]])
install(FILES ${KORAVEL_DIST_DIR}/${KORAVEL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KORAVEL_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${KORAVEL_APP_ID}.svg)

# Fixed-size renditions of the icon, drawn from the SVG at build time.
add_executable(koravel_iconrender ${KORAVEL_DIST_DIR}/iconrender.cpp)
# Under the same warnings as the program.
target_link_libraries(koravel_iconrender PRIVATE Qt6::Gui Qt6::Svg koravel_options)
set(KORAVEL_ICON_PNGS)
foreach(size 16 24 32 48 64 128 256)
  set(dir ${CMAKE_BINARY_DIR}/icons/${size}x${size})
  set(png ${dir}/${KORAVEL_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND koravel_iconrender ${KORAVEL_ICON_SVG} ${size} ${png}
    DEPENDS koravel_iconrender ${KORAVEL_ICON_SVG}
    VERBATIM)
  list(APPEND KORAVEL_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages are installed compressed: the English one where man looks
# by default, each translation under its locale's folder, all named koravel.1.
# dist/koravel.<locale>.1 is the page in that locale.
set(KORAVEL_MAN_PAGES)
foreach(locale en zh_CN)
  if(locale STREQUAL "en")
    set(source ${KORAVEL_DIST_DIR}/koravel.1)
    set(dir man)
    set(destination ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    set(source ${KORAVEL_DIST_DIR}/koravel.${locale}.1)
    set(dir man/${locale})
    set(destination ${CMAKE_INSTALL_MANDIR}/${locale}/man1)
  endif()
  set(page ${CMAKE_BINARY_DIR}/${dir}/koravel.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${page}
    COMMAND gzip -9nf ${page}
    DEPENDS ${source}
    VERBATIM)
  install(FILES ${page}.gz DESTINATION ${destination})
  list(APPEND KORAVEL_MAN_PAGES ${page}.gz)
endforeach()

add_custom_target(koravel_desktop_files ALL DEPENDS ${KORAVEL_ICON_PNGS} ${KORAVEL_MAN_PAGES})

# Debian looks for the licence here, under the package's name.
install(FILES ${KORAVEL_DIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/koravel)
