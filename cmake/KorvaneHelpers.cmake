# SPDX-License-Identifier: GPL-3.0-or-later
# korvane_hot_sources(<files...>)
# Hot loops (extraction, the receive copy) are built at -O3 so g++ vectorises them; the
# AVX2 clone itself is requested in the source with target_clones.
function(korvane_hot_sources)
  if(NOT KORVANE_FUZZ)
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS "-O3")
  endif()
endfunction()

# korvane_add_test(<name> SOURCES <files...> LIBS <korvane libs...> [NETNS] [LABELS <labels...>] [TIMEOUT s])
# Label the capture pipeline's tests "capture": CI runs those under ThreadSanitizer too.
# NETNS tests run in a private network namespace: the test's main() enters one itself
# (link with korvane_netns_main) and fails loudly when it cannot.
function(korvane_add_test name)
  cmake_parse_arguments(T "NETNS" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_NETNS)
    target_link_libraries(${name} PRIVATE korvane_platform korvane_netns_main korvane_test_support GTest::gtest GTest::gmock ${T_LIBS})
    list(APPEND T_LABELS net)
  else()
    target_link_libraries(${name} PRIVATE korvane_platform korvane_test_support GTest::gtest_main GTest::gtest GTest::gmock ${T_LIBS})
  endif()
  # The precompiled headers made under the flags this test's libraries bring (tests/support).
  set(pch korvane_test_pch)
  if(TARGET korvane_test_pch_gui AND T_LIBS MATCHES "korvane_(frames|view|props)|Qt6::Widgets")
    set(pch korvane_test_pch_gui)
  elseif(T_LIBS MATCHES "korvane_(cli|sidecar|options|wcp)|Qt6::")
    set(pch korvane_test_pch_qtcore)
  endif()
  target_precompile_headers(${name} REUSE_FROM ${pch})
  # A header made under other flags is skipped in silence: said aloud, the slower build shows.
  target_compile_options(${name} PRIVATE -Winvalid-pch)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # A home of its own per test: the windowed tests keep settings and recent files under it,
  # and ctest runs them side by side.
  set(home "${CMAKE_BINARY_DIR}/test-homes/${name}")
  file(MAKE_DIRECTORY "${home}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
    ENVIRONMENT_MODIFICATION "HOME=set:${home}")
endfunction()
