# Read by CPack for each kind of package it makes. The archives take what a
# plain install takes; the Debian package takes the program and its own
# files, all in the one package, stripped.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL program debian)
  set(CPACK_STRIP_FILES ON)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # Unpacked by Windows into a folder named after the zip, with the files
  # straight inside it; the executable exactly as it was built and tested.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
