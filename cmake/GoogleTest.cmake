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
#              [OWN_MAIN])
# One test executable, registered as one test: natively it runs as it is
# (as test `name` with ZV3_TEST_SUFFIX appended), in the cross build under
# Wine (as test `name`_wine).
function(zv3_add_test)
  cmake_parse_arguments(T "OWN_MAIN" "NAME;TIMEOUT" "SOURCES;LIBRARIES;ARGS;LABELS;FIXTURES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBRARIES} GTest::gtest GTest::gmock)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  if(WIN32)
    set_property(GLOBAL APPEND PROPERTY ZV3_WIN32_PROGRAMS $<TARGET_FILE:${T_NAME}>)
    set(test_name ${T_NAME}_wine)
    zv3_add_wine_test(NAME ${test_name} COMMAND $<TARGET_FILE:${T_NAME}> ${T_ARGS}
                      FIXTURES ${T_FIXTURES})
  else()
    set(test_name ${T_NAME}${ZV3_TEST_SUFFIX})
    add_test(NAME ${test_name} COMMAND ${T_NAME} ${T_ARGS})
    if(ZV3_SANITIZE)
      set_property(TEST ${test_name} APPEND PROPERTY ENVIRONMENT ${ZV3_SANITIZER_ENVIRONMENT})
    endif()
  endif()
  if(T_LABELS)
    set_property(TEST ${test_name} APPEND PROPERTY LABELS ${T_LABELS})
  endif()
  if(T_TIMEOUT)
    set_property(TEST ${test_name} PROPERTY TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()

# zv3_add_unprivileged_test(NAME name [TIMEOUT s])
# Runs the native test program `name` a second time as an unprivileged user
# (test `name`_unprivileged), for what root is never refused.
function(zv3_add_unprivileged_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "" ${ARGN})
  if(WIN32 OR ZV3_SANITIZE)
    return()
  endif()
  set(test_name ${T_NAME}_unprivileged${ZV3_TEST_SUFFIX})
  add_test(NAME ${test_name}
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-unprivileged.sh $<TARGET_FILE:${T_NAME}>)
  set_property(TEST ${test_name} PROPERTY SKIP_RETURN_CODE 77)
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
