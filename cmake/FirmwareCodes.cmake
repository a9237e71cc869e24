# The unlock value and the restart command word are defined by the
# transmitter's firmware. These build settings are what the programs use
# when no firmware file (zv3config.ini) says otherwise; the defaults are the
# simulator's own. A build for one firmware can carry its values:
#
#   cmake --preset win32 -DZV3_UNLOCK_WORD_1=0x.... -DZV3_UNLOCK_WORD_2=0x.... \
#                        -DZV3_RESTART_COMMAND=0x....
set(ZV3_UNLOCK_WORD_1 0x5A56 CACHE STRING "First word of the unlock value, written to register 1028")
set(ZV3_UNLOCK_WORD_2 0x3343 CACHE STRING "Second word of the unlock value, written to register 1029")
set(ZV3_RESTART_COMMAND 0x5253 CACHE STRING "Restart command word, written to register 1040")

foreach(setting ZV3_UNLOCK_WORD_1 ZV3_UNLOCK_WORD_2 ZV3_RESTART_COMMAND)
  if(NOT ${setting} MATCHES "^(0[xX][0-9a-fA-F]+|[0-9]+)$")
    message(FATAL_ERROR "${setting} must be a 16-bit number, not '${${setting}}'")
  endif()
  math(EXPR value "${${setting}}")
  if(value GREATER 65535)
    message(FATAL_ERROR "${setting} must be a 16-bit number, not '${${setting}}'")
  endif()
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/../transmitter/built_firmware_codes.h.in
               ${PROJECT_BINARY_DIR}/generated/transmitter/built_firmware_codes.h @ONLY)
