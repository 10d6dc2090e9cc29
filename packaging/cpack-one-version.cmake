# Run by CPack before it makes a package (CPACK_PRE_BUILD_SCRIPTS), so that
# the output folder (build/packages, from the package presets) holds this
# version's packages and checksums alone: another version's, left from an
# earlier checkout, go, as does the work folder that CPack kept there before
# it had a folder of its own. This version's packages of other kinds stay.
# Without an output folder of its own, CPack writes into its work folder,
# the build folder, and nothing is removed.
if(NOT CPACK_OUTPUT_FILE_PREFIX STREQUAL CPACK_PACKAGE_DIRECTORY)
  file(REMOVE_RECURSE "${CPACK_OUTPUT_FILE_PREFIX}/_CPack_Packages")
  file(GLOB sumprod_files RELATIVE "${CPACK_OUTPUT_FILE_PREFIX}" "${CPACK_OUTPUT_FILE_PREFIX}/*")
  string(REPLACE "." "\\." sumprod_version "${CPACK_PACKAGE_VERSION}")
  foreach(sumprod_file IN LISTS sumprod_files)
    if(sumprod_file MATCHES "^${CPACK_PACKAGE_NAME}[-_].*\\.(tar\\.gz|deb|zip)(\\.sha256)?$"
        AND NOT sumprod_file MATCHES "^${CPACK_PACKAGE_NAME}[-_]${sumprod_version}[-_]")
      message(STATUS "Removing another version's package: ${sumprod_file}")
      file(REMOVE "${CPACK_OUTPUT_FILE_PREFIX}/${sumprod_file}")
    endif()
  endforeach()
  # This version's package of the kind being made goes too, so that a step
  # that fails leaves none (the .deb's is cpack-dpkg.cmake's to remove).
  set(sumprod_made_TGZ tar.gz)
  set(sumprod_made_ZIP zip)
  if(DEFINED sumprod_made_${CPACK_GENERATOR})
    set(sumprod_made "${CPACK_OUTPUT_FILE_PREFIX}/${CPACK_PACKAGE_FILE_NAME}.${sumprod_made_${CPACK_GENERATOR}}")
    file(REMOVE "${sumprod_made}" "${sumprod_made}.sha256")
  endif()
endif()
