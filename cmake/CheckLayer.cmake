# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DDIR=<folder> -DLAYER=<its name> -DALLOWED=<a|b|...> -DQT_INCLUDE_ROOT=<Qt's headers>
#       -DSTAMP=<file> -P CheckLayer.cmake
# Fails with the offending lines when a file of DIR includes a folder or header outside
# ALLOWED (cmake/Layers.cmake), or Qt where "Qt" is not allowed (only the headers of the Qt libraries named, such as "QtCore"); writes STAMP when clean.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" allowed "${ALLOWED}")
file(GLOB sources "${DIR}/*.h" "${DIR}/*.cpp")
set(offences "")
foreach(source ${sources})
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    set(ok TRUE)
    if(line MATCHES "include[ \t]*\"([a-z_]+)/([^\"]+)\"")
      set(folder "${CMAKE_MATCH_1}")
      set(header "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
      if(NOT folder STREQUAL LAYER AND NOT folder IN_LIST allowed AND NOT header IN_LIST allowed)
        set(ok FALSE)
      endif()
    elseif(line MATCHES "include[ \t]*<(Qt[A-Za-z]*/|Q[A-Z][A-Za-z]*>)")
      if(NOT "Qt" IN_LIST allowed)
        # Single Qt libraries ("QtCore", "QtNetwork"): a header of their own folders, named
        # by folder or by class.
        set(ok FALSE)
        # The class is taken before the loop: the arguments of if() are expanded before its
        # MATCHES sets CMAKE_MATCH_1, so a match and a use of it in one if() would test the
        # library's folder itself, which exists, and let every class through.
        set(class "")
        if(line MATCHES "include[ \t]*<(Q[A-Z][A-Za-z]*)>")
          set(class "${CMAKE_MATCH_1}")
        endif()
        foreach(module ${allowed})
          if(module MATCHES "^Qt[A-Z]")
            if(line MATCHES "include[ \t]*<${module}/")
              set(ok TRUE)
            elseif(NOT class STREQUAL "" AND EXISTS "${QT_INCLUDE_ROOT}/${module}/${class}")
              set(ok TRUE)
            endif()
          endif()
        endforeach()
      endif()
    endif()
    if(NOT ok)
      string(APPEND offences "\n  ${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "${LAYER}/ may include only its own folder and ${allowed}:${offences}")
endif()
file(TOUCH "${STAMP}")
