# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source folder includes a header of a folder above it. The
# logic library is platform < calendar < store < schedule; the exchange of
# iCalendar files sits on it, the CalDAV sync on that, then ui; the sound
# plugin on ui's interface for it, and app (start-up, command line, the one
# copy) on top, below main.cpp alone.
set(layers platform calendar store schedule exchange sync ui soundplugin app)
set(failures "")
foreach(layer IN LISTS layers)
  list(FIND layers ${layer} level)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^#include \"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" target "${line}")
      list(FIND layers ${target} target_level)
      if(target_level GREATER level)
        list(APPEND failures "${file}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "Includes that run back up:\n${text}")
endif()
