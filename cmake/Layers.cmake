# SPDX-License-Identifier: GPL-3.0-or-later
# The layers point one way. For each folder, what its files may include besides their own
# folder: other folders, single headers (the contracts between layers that otherwise never
# meet: the capture view and the shared capture between the link and the model, the wire
# protocol between the link and the simulated analyzer), "Qt" for the windowing toolkit and "QtCore" or "QtNetwork" for those of its libraries alone (no Gui or Widgets header).
set(KORVANE_LAYER_platform "")
set(KORVANE_LAYER_model platform)
set(KORVANE_LAYER_link platform model/CaptureView.h model/Capture.h)
set(KORVANE_LAYER_sim platform link/Protocol.h)
set(KORVANE_LAYER_decode model platform)
# The field's other tools' files: sigrok session files over libzip.
set(KORVANE_LAYER_exchange model decode platform)
set(KORVANE_LAYER_view model platform Qt)
set(KORVANE_LAYER_props model platform Qt)
# The front ends: what both share, the console (Qt's core library at most) and the window.
set(KORVANE_LAYER_app model link decode sim platform QtCore)
set(KORVANE_LAYER_wcp model decode platform QtCore QtNetwork)
set(KORVANE_LAYER_cli app wcp model link decode exchange sim platform QtCore QtNetwork)
set(KORVANE_LAYER_gui app wcp view props model link sim decode exchange platform Qt)

# korvane_check_layer(<folder> <target>): <target> builds only after every header and source
# of <folder> was found to include nothing its row of the table leaves out.
function(korvane_check_layer dir target)
  if(NOT DEFINED KORVANE_LAYER_${dir})
    message(FATAL_ERROR "${dir}/ has no row in cmake/Layers.cmake")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h
       ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  string(REPLACE ";" "|" allowed "${KORVANE_LAYER_${dir}}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${dir}_layer.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDIR=${PROJECT_SOURCE_DIR}/${dir} -DLAYER=${dir}
            -DALLOWED=${allowed} -DQT_INCLUDE_ROOT=${KORVANE_QT_INCLUDE_ROOT} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayer.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/CheckLayer.cmake
            ${PROJECT_SOURCE_DIR}/cmake/Layers.cmake
    COMMENT "Checking what ${dir}/ includes against the layer table"
    VERBATIM)
  add_custom_target(${target}_layer DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layer)
endfunction()
