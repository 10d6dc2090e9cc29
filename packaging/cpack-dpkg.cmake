# Run by CPack's External generator (the package preset): the Debian package
# is made as Debian makes its own, by dpkg-buildpackage -b with debian/rules,
# from the source package of the tree, unpacked in debian/ of CPack's work
# folder (build/cpack/package/debian with the package preset).
# dpkg-buildpackage writes its files beside the tree it builds, so they all
# stay there but the .deb, which is copied to the output folder
# (build/packages) with its checksum, as CPack writes them. The -dbgsym
# package, the .buildinfo and the .changes stay in the work folder, with the
# build's log and its CMake cache.
foreach(tool IN ITEMS dpkg-source dpkg-buildpackage)
  string(REPLACE "-" "_" variable "${tool}")
  find_program(${variable} ${tool})
  if(NOT ${variable})
    message(FATAL_ERROR "${tool} is needed to make the Debian package"
      " (Debian: apt-get install dpkg-dev debhelper)")
  endif()
endforeach()
# This version's .deb from an earlier build goes first, so that a build that
# fails leaves none.
file(GLOB earlier "${CPACK_SUMPROD_PACKAGES}/${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION}_*.deb"
  "${CPACK_SUMPROD_PACKAGES}/${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION}_*.deb.sha256")
if(earlier)
  file(REMOVE ${earlier})
endif()
set(work "${CPACK_PACKAGE_DIRECTORY}/debian")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
# The source package, as an archive would take it (debian/source/options
# leaves out build/ and version control), unpacked again to be built.
execute_process(COMMAND ${dpkg_source} --build "${CPACK_SUMPROD_SOURCE_DIR}"
  WORKING_DIRECTORY "${work}" OUTPUT_FILE "${work}/source.log" ERROR_FILE "${work}/source.log"
  RESULT_VARIABLE status)
file(GLOB dsc "${work}/${CPACK_PACKAGE_NAME}_*.dsc")
if(NOT status EQUAL 0 OR NOT dsc)
  file(READ "${work}/source.log" log)
  message(FATAL_ERROR "dpkg-source could not make the source package:\n${log}")
endif()
execute_process(COMMAND ${dpkg_source} --extract "${dsc}" "${work}/${CPACK_PACKAGE_NAME}"
  WORKING_DIRECTORY "${work}" OUTPUT_FILE "${work}/source.log" ERROR_FILE "${work}/source.log"
  COMMAND_ERROR_IS_FATAL ANY)
# The unpacked files have the tree's times, and dh keeps those older than
# the time it stamps the package with (debian/copyright's, in a tree
# released after its last change): each takes the package's time.
execute_process(COMMAND find "${work}/${CPACK_PACKAGE_NAME}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
  COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "dpkg-buildpackage -b -us -uc in ${work}/${CPACK_PACKAGE_NAME}, logged in ${work}/build.log")
execute_process(COMMAND ${dpkg_buildpackage} -b -us -uc
  WORKING_DIRECTORY "${work}/${CPACK_PACKAGE_NAME}"
  OUTPUT_FILE "${work}/build.log" ERROR_FILE "${work}/build.log" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(STRINGS "${work}/build.log" log)
  list(LENGTH log lines)
  if(lines GREATER 40)
    math(EXPR first "${lines} - 40")
    list(SUBLIST log ${first} 40 log)
  endif()
  list(JOIN log "\n" log)
  message(FATAL_ERROR "dpkg-buildpackage failed; the end of ${work}/build.log:\n${log}")
endif()
file(GLOB debs RELATIVE "${work}" "${work}/${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION}_*.deb")
if(NOT debs)
  message(FATAL_ERROR "dpkg-buildpackage made no ${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION} package"
    " in ${work}: is the build folder configured for another version of debian/changelog?")
endif()
foreach(deb IN LISTS debs)
  file(COPY_FILE "${work}/${deb}" "${CPACK_SUMPROD_PACKAGES}/${deb}")
  file(SHA256 "${work}/${deb}" checksum)
  file(WRITE "${CPACK_SUMPROD_PACKAGES}/${deb}.sha256" "${checksum}  ${deb}\n")
  message(STATUS "- package: ${CPACK_SUMPROD_PACKAGES}/${deb} made by dpkg-buildpackage")
endforeach()
