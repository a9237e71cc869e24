# Running the Win32 test programs under Wine.
#
# Every Win32 test shares one session per build tree: a private Wine prefix
# (created once, kept between runs), a persistent wine server and an Xvfb
# display. CTest fixtures start the session before the first Win32 test and
# end it after the last. The prefix is made and written (wineboot, the
# registry's window settings) only then, so the tests run side by side on
# the one server; those that show windows take turns on the display (lock
# wine_desktop), since activation and focus are the display's.

find_program(ZV3_WINE wine REQUIRED)
find_program(ZV3_OBJDUMP ${ZV3_MINGW_PREFIX}-objdump objdump REQUIRED)

set(ZV3_WINE_STATE ${CMAKE_BINARY_DIR}/wine-session CACHE INTERNAL "")
set(ZV3_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE INTERNAL "")
# Native helper programs (pseudo-terminal link, simulator) from the native build.
set(ZV3_HOST_TOOLS "" CACHE PATH "bin directory of the native build tree")

add_test(NAME wine_session_start
         COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-session.sh start ${ZV3_WINE_STATE} ${ZV3_WINEPREFIX})
add_test(NAME wine_session_stop
         COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-session.sh stop ${ZV3_WINE_STATE} ${ZV3_WINEPREFIX})
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine)

# zv3_add_wine_test(NAME name COMMAND exe args... [FIXTURES more...] [COST c]
#                   [LOCKS lock...])
# LOCKS as for zv3_add_test: wine_desktop for a test that shows windows.
function(zv3_add_wine_test)
  cmake_parse_arguments(W "" "NAME;COST" "COMMAND;FIXTURES;LOCKS" ${ARGN})
  add_test(NAME ${W_NAME}
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh ${ZV3_WINE_STATE} ${W_COMMAND})
  set_tests_properties(${W_NAME} PROPERTIES FIXTURES_REQUIRED "wine;${W_FIXTURES}"
                                            LABELS wine TIMEOUT 300)
  zv3_test_sharing(${W_NAME} COST ${W_COST} LOCKS ${W_LOCKS})
endfunction()

# zv3_add_host_fixture(NAME name READY path COMMAND host-tool args...)
# A native helper that runs in the background while the tests that require
# fixture `name` run; READY is a path that exists once it serves.
function(zv3_add_host_fixture)
  cmake_parse_arguments(F "" "NAME;READY" "COMMAND" ${ARGN})
  set(pidfile ${ZV3_WINE_STATE}/${F_NAME}.pid)
  add_test(NAME ${F_NAME}_start
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/host-fixture.sh start ${pidfile} ${F_READY}
                   ${F_COMMAND})
  add_test(NAME ${F_NAME}_stop
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/host-fixture.sh stop ${pidfile} ${F_READY})
  set_tests_properties(${F_NAME}_start PROPERTIES FIXTURES_SETUP ${F_NAME} FIXTURES_REQUIRED wine)
  set_tests_properties(${F_NAME}_stop PROPERTIES FIXTURES_CLEANUP ${F_NAME} FIXTURES_REQUIRED wine)
endfunction()

# The executables import system DLLs only.
function(zv3_check_imports)
  add_test(NAME win32_imports
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-imports.sh ${ZV3_OBJDUMP} ${ARGN})
endfunction()
