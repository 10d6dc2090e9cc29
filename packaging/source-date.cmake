# The time stamped on every entry of the packages, so that the same sources
# give the same packages on any machine and at any time. As the
# reproducible-builds convention has it: SOURCE_DATE_EPOCH when it is set;
# otherwise the time of the commit being built; in a source tree without its
# git history, the date of the newest entry of packaging/changelog, as
# dpkg-parsechangelog reads it.
#
# Configures the changelog into debian/changelog (the Debian package's, with
# SUMPROD_MAINTAINER filled in), and sets SUMPROD_SOURCE_DATE_EPOCH (seconds
# since 1970, UTC), left empty when none of the three can be had: that stops
# only the packaging, not the build.

configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
set(SUMPROD_SOURCE_DATE_EPOCH "")

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SUMPROD_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT SUMPROD_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${SUMPROD_SOURCE_DATE_EPOCH}")
  endif()
  return()
endif()

find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE git_top RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # Only this project's own history, not that of a repository it was unpacked in.
  if(status EQUAL 0 AND git_top)
    file(REAL_PATH "${git_top}" git_top)
    file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_top)
  endif()
  if(status EQUAL 0 AND git_top STREQUAL source_top)
    execute_process(COMMAND ${GIT} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE commit_time RESULT_VARIABLE status
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
      set(SUMPROD_SOURCE_DATE_EPOCH ${commit_time})
      return()
    endif()
  endif()
endif()

find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog)
if(DPKG_PARSECHANGELOG)
  execute_process(
    COMMAND ${DPKG_PARSECHANGELOG} -l ${PROJECT_BINARY_DIR}/debian/changelog -S Timestamp
    OUTPUT_VARIABLE changelog_time RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0 AND changelog_time MATCHES "^[0-9]+$")
    set(SUMPROD_SOURCE_DATE_EPOCH ${changelog_time})
    return()
  endif()
endif()
message(STATUS "No time for the packages' entries: SOURCE_DATE_EPOCH is unset, there is no"
  " git history, and dpkg-parsechangelog (dpkg-dev) cannot read packaging/changelog's date;"
  " the program builds, but packaging stops")
