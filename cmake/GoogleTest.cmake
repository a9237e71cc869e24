# GoogleTest built from Debian's source package, the same way for the native
# and the cross build.
set(ZV3_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
if(BUILD_TESTING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ${WIN32} CACHE BOOL "" FORCE)
  add_subdirectory(${ZV3_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# zv3_add_test(NAME name SOURCES ... LIBRARIES ... [ARGS ...] [LABELS ...])
# One test executable, registered as one test: natively it runs as it is,
# in the cross build under Wine (as test `name`_wine).
function(zv3_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBRARIES;ARGS;LABELS;FIXTURES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBRARIES} GTest::gtest_main)
  if(WIN32)
    set(test_name ${T_NAME}_wine)
    zv3_add_wine_test(NAME ${test_name} COMMAND $<TARGET_FILE:${T_NAME}> ${T_ARGS}
                      FIXTURES ${T_FIXTURES})
  else()
    set(test_name ${T_NAME})
    add_test(NAME ${test_name} COMMAND ${T_NAME} ${T_ARGS})
  endif()
  if(T_LABELS)
    set_property(TEST ${test_name} APPEND PROPERTY LABELS ${T_LABELS})
  endif()
endfunction()

if(BUILD_TESTING)
  foreach(target gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${target})
      add_library(GTest::${target} ALIAS ${target})
    endif()
  endforeach()
endif()
