# Read by CPack for each kind of package it makes. Every time in a package
# is SOURCE_DATE_EPOCH: as set when CPack runs, or else as worked out when
# the build was configured.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: $ENV{SOURCE_DATE_EPOCH}")
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  if(NOT "${CPACK_SUMPROD_SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No time for the packages' entries, and none is made up:"
      " SOURCE_DATE_EPOCH is unset, and dpkg-parsechangelog could not read"
      " packaging/changelog's date when the build was configured. Set SOURCE_DATE_EPOCH, or"
      " install dpkg-parsechangelog (Debian: apt-get install dpkg-dev) and configure again.")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_SUMPROD_SOURCE_DATE_EPOCH}")
endif()

# What goes in each package. The archives take what a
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
