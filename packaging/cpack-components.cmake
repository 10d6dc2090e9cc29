# Read by CPack for each kind of package it makes. Every time in a package
# is SOURCE_DATE_EPOCH, as the reproducible-builds convention has it, or
# else the date of debian/changelog's top entry, as Debian's own package
# builds take it: not the time of a git commit, which a source archive does
# not carry.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog)
  if(NOT DPKG_PARSECHANGELOG)
    message(FATAL_ERROR "No time for the packages' entries: set SOURCE_DATE_EPOCH, or install"
      " dpkg-parsechangelog (Debian: apt-get install dpkg-dev) to take debian/changelog's")
  endif()
  execute_process(
    COMMAND ${DPKG_PARSECHANGELOG} -l ${CPACK_SUMPROD_SOURCE_DIR}/debian/changelog -S Timestamp
    OUTPUT_VARIABLE changelog_time OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(ENV{SOURCE_DATE_EPOCH} "${changelog_time}")
endif()
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: $ENV{SOURCE_DATE_EPOCH}")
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
  # The .deb's checksum is cpack-dpkg.cmake's; the JSON is no package.
  unset(CPACK_PACKAGE_CHECKSUM)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # Unpacked by Windows into a folder named after the zip, with the files
  # straight inside it; the executable exactly as it was built and tested.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
