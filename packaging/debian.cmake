# The Debian package's own files and fields. Nothing here is built: the
# compressed files are made when the debian component is installed, which
# only CPack's DEB generator asks for. The changelog, debian/changelog, comes
# from packaging/source-date.cmake.

# The licence in Debian's machine-readable copyright format.
string(REGEX REPLACE "^Copyright \\(c\\) " "" SUMPROD_COPYRIGHT_HOLDERS "${SUMPROD_COPYRIGHT}")
file(READ LICENSE license_text)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" license_text "${license_text}")
string(REGEX REPLACE "\n$" "" license_text "${license_text}")
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " SUMPROD_LICENSE_TEXT " ${license_text}")
configure_file(packaging/copyright.in debian/copyright @ONLY)

# gzip -9n: best compression, and no name or time in the header, so the same
# file always gives the same bytes.
find_program(GZIP gzip)
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
foreach(compressed IN ITEMS
    "${PROJECT_SOURCE_DIR}/man/sumprod.1|${CMAKE_INSTALL_MANDIR}/man1/sumprod.1.gz"
    "${PROJECT_BINARY_DIR}/debian/changelog|${CMAKE_INSTALL_DOCDIR}/changelog.gz")
  string(REPLACE "|" ";" compressed "${compressed}")
  list(GET compressed 0 source)
  list(GET compressed 1 destination)
  install(CODE "
    set(destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}\")
    get_filename_component(directory \"\${destination}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${directory}\")
    message(STATUS \"Installing: \${destination}\")
    execute_process(COMMAND \"${GZIP}\" -9n -c \"${source}\"
      OUTPUT_FILE \"\${destination}\" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"gzip ${source}: \${status}\")
    endif()"
    COMPONENT debian EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SUMPROD_MAINTAINER}")
# The build folder keeps it from one configure to the next: said at each.
message(STATUS "The Debian package's maintainer: ${SUMPROD_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
