# Read by CPack for each generator: the setup program's name beside the
# zip's.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "zv3config-${CPACK_PACKAGE_VERSION}-setup")
endif()
