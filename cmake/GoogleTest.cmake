# GoogleTest built from Debian's source package, the same way for the native
# and the cross build.
set(ZV3_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
if(BUILD_TESTING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ${WIN32} CACHE BOOL "" FORCE)
  add_subdirectory(${ZV3_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# zv3_add_test(NAME name SOURCES ... LIBRARIES ... [ARGS ...] [LABELS ...] [TIMEOUT s]
#              [COST c] [LOCKS lock...] [DESKTOP] [OWN_MAIN])
# One test executable, registered as one test: natively it runs as it is
# (as test `name` with ZV3_TEST_SUFFIX appended), in the cross build under
# Wine (as test `name`_wine). The tests run side by side: LOCKS names what
# it shares with other tests, which then never run at the same time as it.
# DESKTOP: under Wine it shows windows (message boxes of a run-time stop
# among them), and takes the session's display (lock wine_desktop). A long test gets a COST, its seconds, so that it
# starts first.
function(zv3_add_test)
  cmake_parse_arguments(T "OWN_MAIN;DESKTOP" "NAME;TIMEOUT;COST"
                        "SOURCES;LIBRARIES;ARGS;LABELS;FIXTURES;LOCKS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBRARIES} GTest::gtest GTest::gmock)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  if(WIN32)
    set_property(GLOBAL APPEND PROPERTY ZV3_WIN32_PROGRAMS $<TARGET_FILE:${T_NAME}>)
    set(test_name ${T_NAME}_wine)
    if(T_DESKTOP)
      list(APPEND T_LOCKS wine_desktop)
    endif()
    zv3_add_wine_test(NAME ${test_name} COMMAND $<TARGET_FILE:${T_NAME}> ${T_ARGS}
                      FIXTURES ${T_FIXTURES} LOCKS ${T_LOCKS})
  else()
    set(test_name ${T_NAME}${ZV3_TEST_SUFFIX})
    add_test(NAME ${test_name} COMMAND ${T_NAME} ${T_ARGS})
    if(ZV3_SANITIZE)
      set_property(TEST ${test_name} APPEND PROPERTY ENVIRONMENT ${ZV3_SANITIZER_ENVIRONMENT})
    endif()
    zv3_test_sharing(${test_name} LOCKS ${T_LOCKS})
  endif()
  zv3_test_sharing(${test_name} COST ${T_COST})
  if(T_LABELS)
    set_property(TEST ${test_name} APPEND PROPERTY LABELS ${T_LABELS})
  endif()
  if(T_TIMEOUT)
    set_property(TEST ${test_name} PROPERTY TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()

# zv3_test_sharing(test [COST c] [LOCKS lock...])
# What `test` shares with others that run beside it, and how long it takes.
function(zv3_test_sharing test)
  cmake_parse_arguments(S "" "COST" "LOCKS" ${ARGN})
  if(S_LOCKS)
    set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK ${S_LOCKS})
  endif()
  if(S_COST)
    set_property(TEST ${test} PROPERTY COST ${S_COST})
  endif()
endfunction()

# zv3_add_unprivileged_test(NAME name [TIMEOUT s] [COST c] [LOCKS lock...])
# Runs the native test program `name` a second time as an unprivileged user
# (test `name`_unprivileged), for what root is never refused.
function(zv3_add_unprivileged_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;COST" "LOCKS" ${ARGN})
  if(WIN32 OR ZV3_SANITIZE)
    return()
  endif()
  set(test_name ${T_NAME}_unprivileged${ZV3_TEST_SUFFIX})
  add_test(NAME ${test_name}
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-unprivileged.sh $<TARGET_FILE:${T_NAME}>)
  set_property(TEST ${test_name} PROPERTY SKIP_RETURN_CODE 77)
  zv3_test_sharing(${test_name} COST ${T_COST} LOCKS ${T_LOCKS})
  if(T_TIMEOUT)
    set_property(TEST ${test_name} PROPERTY TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()

if(BUILD_TESTING)
  foreach(target gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${target})
      add_library(GTest::${target} ALIAS ${target})
    endif()
  endforeach()
endif()
