# The time stamped on every entry of the packages, so that the same sources
# give the same packages on any machine and at any time. As the
# reproducible-builds convention has it: SOURCE_DATE_EPOCH when it is set;
# otherwise the time of the commit being built; in a source tree without its
# git history, the date of the newest entry of packaging/changelog.
#
# Sets SUMPROD_SOURCE_DATE_EPOCH (seconds since 1970, UTC) and
# SUMPROD_CHANGELOG_VERSION (the version of the changelog's newest entry).

file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_heads
  REGEX "^sumprod \\(" LIMIT_COUNT 1)
string(REGEX REPLACE "^sumprod \\(([^)]*)\\).*" "\\1" SUMPROD_CHANGELOG_VERSION "${changelog_heads}")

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
      OUTPUT_VARIABLE SUMPROD_SOURCE_DATE_EPOCH RESULT_VARIABLE status
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0 AND SUMPROD_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
      return()
    endif()
  endif()
endif()

# " -- name <address>  Tue, 15 Dec 2026 12:00:00 +0000"
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(NOT trailer MATCHES "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([+-])([0-9][0-9])([0-9][0-9])$")
  message(FATAL_ERROR "no date in the first entry of packaging/changelog: ${trailer}")
endif()
set(day ${CMAKE_MATCH_1})
list(FIND month_names ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
set(year ${CMAKE_MATCH_3})
math(EXPR seconds_of_day "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
math(EXPR offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
# Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
if(month LESS_EQUAL 2)
  math(EXPR year "${year} - 1")
  math(EXPR month "${month} + 9")
else()
  math(EXPR month "${month} - 3")
endif()
math(EXPR era "${year} / 400")
math(EXPR year_of_era "${year} - ${era} * 400")
math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
math(EXPR SUMPROD_SOURCE_DATE_EPOCH
  "(${era} * 146097 + ${day_of_era} - 719468) * 86400 + ${seconds_of_day} - (${offset})")
