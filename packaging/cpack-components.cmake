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
      " debian/changelog's date when the build was configured. Set SOURCE_DATE_EPOCH, or"
      " install dpkg-parsechangelog (Debian: apt-get install dpkg-dev) and configure again.")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_SUMPROD_SOURCE_DATE_EPOCH}")
  # dpkg-buildpackage reads the changelog's itself, as it stands then.
  set(CPACK_SUMPROD_SOURCE_DATE_IS_OURS ON)
endif()

# What goes in each package. The archives take what a plain install takes;
# the Debian package is Debian's own package build's (cpack-dpkg.cmake).
if(CPACK_GENERATOR STREQUAL "External")
  set(CPACK_EXTERNAL_REQUESTED_VERSIONS 1.0)
  set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CPACK_SUMPROD_SOURCE_DIR}/packaging/cpack-dpkg.cmake)
  # CPack copies what this generator makes, its description of the project
  # in JSON, to the output folder: that goes to the work folder instead,
  # and the .deb to the output folder.
  if(CPACK_OUTPUT_FILE_PREFIX)
    set(CPACK_SUMPROD_PACKAGES "${CPACK_OUTPUT_FILE_PREFIX}")
  else()
    set(CPACK_SUMPROD_PACKAGES "${CPACK_PACKAGE_DIRECTORY}")
  endif()
  set(CPACK_OUTPUT_FILE_PREFIX "${CPACK_PACKAGE_DIRECTORY}")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # Unpacked by Windows into a folder named after the zip, with the files
  # straight inside it; the executable exactly as it was built and tested.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
