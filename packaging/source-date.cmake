# The time stamped on every entry of the packages, so that the same sources
# give the same packages on any machine and at any time, from a git clone
# and from a source archive alike: SOURCE_DATE_EPOCH when it is set, as the
# reproducible-builds convention has it; otherwise the date of the newest
# entry of debian/changelog, as dpkg-parsechangelog reads it and as
# Debian's own package builds take it. Not the time of a git commit, which a
# source archive does not carry.
#
# Sets SUMPROD_SOURCE_DATE_EPOCH (seconds since 1970, UTC),
# left empty when neither can be had: that stops only the packaging, not
# the build.

set(SUMPROD_SOURCE_DATE_EPOCH "")
# A changelog changed since configures again at the next build, so that
# the packages take its new date.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SUMPROD_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT SUMPROD_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${SUMPROD_SOURCE_DATE_EPOCH}")
  endif()
  return()
endif()

find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog)
if(DPKG_PARSECHANGELOG)
  execute_process(
    COMMAND ${DPKG_PARSECHANGELOG} -l ${PROJECT_SOURCE_DIR}/debian/changelog -S Timestamp
    OUTPUT_VARIABLE changelog_time RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0 AND changelog_time MATCHES "^[0-9]+$")
    set(SUMPROD_SOURCE_DATE_EPOCH ${changelog_time})
    return()
  endif()
endif()
message(STATUS "No time for the packages' entries: SOURCE_DATE_EPOCH is unset, and"
  " dpkg-parsechangelog (dpkg-dev) cannot read debian/changelog's date;"
  " the program builds, but packaging stops")
