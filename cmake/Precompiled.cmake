# SPDX-License-Identifier: GPL-3.0-or-later
# Precompiled headers: every source file of ours parses the same Qt and test
# headers, which is most of a build's time on a small machine. Each kind of
# target gets the headers it already uses; the test programs of one kind
# share one header, built once. Off with -DKORAVEL_PCH=OFF, which also shows
# a file that leans on a header it does not include itself.
option(KORAVEL_PCH "Precompile the common Qt and test headers" ON)

set(KORAVEL_PCH_CORE
  <algorithm> <cstdint> <functional> <memory> <optional> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QObject> <QString> <QStringList> <QTimer>)
set(KORAVEL_PCH_WIDGETS ${KORAVEL_PCH_CORE}
  <QApplication> <QDialog> <QGroupBox> <QLabel> <QLineEdit> <QMenu> <QPainter> <QPlainTextEdit>
  <QPushButton> <QScreen> <QWidget>)

# koravel_precompile(TARGET CORE|WIDGETS [REUSE_FROM OTHER] [TEST])
function(koravel_precompile target kind)
  if(NOT KORAVEL_PCH)
    return()
  endif()
  cmake_parse_arguments(PCH "TEST" "REUSE_FROM" "" ${ARGN})
  if(PCH_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${PCH_REUSE_FROM})
    return()
  endif()
  set(headers ${KORAVEL_PCH_${kind}})
  if(PCH_TEST)
    list(APPEND headers <gtest/gtest.h> <QTemporaryDir>)
    if(kind STREQUAL "WIDGETS")
      list(APPEND headers <QTest>)
    endif()
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
