# Instrumented native builds.
#
# ZV3_SANITIZE builds every target with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer; the first finding ends the program with a
# report, so a test with a finding fails. ZV3_FUZZ adds libFuzzer's
# coverage to the same and builds the fuzz targets (clang only).
option(ZV3_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZV3_FUZZ "Build the libFuzzer targets, instrumented (clang only)" OFF)
# Keeps test names unique when another tree's tests run with these.
set(ZV3_TEST_SUFFIX "" CACHE STRING "Appended to the name of every test of this tree")

if(WIN32 AND (ZV3_SANITIZE OR ZV3_FUZZ))
  message(FATAL_ERROR "ZV3_SANITIZE and ZV3_FUZZ are for native builds")
endif()
if(ZV3_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ZV3_FUZZ needs clang (libFuzzer)")
endif()

set(ZV3_SANITIZERS address,undefined)
if(ZV3_FUZZ)
  # Coverage for every library; the fuzzer's own main only in the targets.
  set(ZV3_SANITIZERS fuzzer-no-link,${ZV3_SANITIZERS})
endif()
if(ZV3_SANITIZE OR ZV3_FUZZ)
  add_compile_options(-fsanitize=${ZV3_SANITIZERS} -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# How the sanitized test programs (and the programs they start) run: stop at
# the first finding with a stack, look for leaks at exit, and end with an
# exit code of their own, so that a test can tell a finding in a program it
# started from that program's own failure.
set(ZV3_SANITIZER_EXIT_CODE 86)
set(ZV3_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:exitcode=${ZV3_SANITIZER_EXIT_CODE}"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=${ZV3_SANITIZER_EXIT_CODE}")
