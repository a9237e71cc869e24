# zv3_add_fuzz_target(NAME name SOURCES ... LIBRARIES ... [SEEDS source])
#
# A libFuzzer target whose sources define LLVMFuzzerTestOneInput, with its
# seed corpus in corpus/ and the inputs that once made it fail in
# regressions/ beside them. With ZV3_FUZZ it is built as a fuzzer
# (bin/`name`). Natively with tests it is also built into the test
# `name`_replay, which runs the corpus and the regressions through it; SEEDS
# is the program that writes the seed corpus (bin/`name`_seeds DIR).
function(zv3_add_fuzz_target)
  cmake_parse_arguments(F "" "NAME;SEEDS" "SOURCES;LIBRARIES" ${ARGN})
  if(ZV3_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBRARIES})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  endif()
  if(BUILD_TESTING AND NOT WIN32)
    zv3_add_test(NAME ${F_NAME}_replay
                 SOURCES ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_test.cpp
                 LIBRARIES ${F_LIBRARIES})
    target_compile_definitions(${F_NAME}_replay PRIVATE
                               ZV3_FUZZ_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/corpus"
                               ZV3_FUZZ_REGRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/regressions")
    if(F_SEEDS)
      add_executable(${F_NAME}_seeds ${F_SEEDS})
      target_link_libraries(${F_NAME}_seeds PRIVATE ${F_LIBRARIES})
      set_target_properties(${F_NAME}_seeds PROPERTIES
                            RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    endif()
  endif()
endfunction()
