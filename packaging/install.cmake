# What `cmake --install` puts under the prefix, and the packages CPack makes
# of it. Each kind of package takes its own components:
#   TGZ  program, manual, license     bin/, share/man/man1/, share/doc/sumprod/
#   ZIP  program, license             sumprod.exe, LICENSE.txt, README.txt
# The Debian package is made by debian/rules, from this same install.
include(GNUInstallDirs)

if(WIN32)
  install(TARGETS sumprod RUNTIME DESTINATION . COMPONENT program)
  # Text files as a Windows editor opens them: a .txt name and CR LF line ends.
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  # A readme written for Windows users, about what is in the zip.
  configure_file(packaging/README-windows.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_BINARY_DIR}/README.txt
    DESTINATION . COMPONENT license)
else()
  # CMake makes the folders an install needs with the umask of whoever installs
  # (root's may be 077), so that only root could use what `sudo cmake --install`
  # puts in /usr/local: each folder it would make, the prefix's own included, is
  # made first, open to every user as in the packages. Folders already there
  # are left alone.
  set(SUMPROD_INSTALL_DIRS ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DOCDIR})
  install(CODE "set(SUMPROD_INSTALL_DIRS \"${SUMPROD_INSTALL_DIRS}\")")
  install(CODE [[
    foreach(dir IN LISTS SUMPROD_INSTALL_DIRS)
      if(NOT IS_ABSOLUTE "${dir}")
        set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
      endif()
      set(path "$ENV{DESTDIR}")
      string(REGEX MATCHALL "[^/]+" parts "${dir}")
      foreach(part IN LISTS parts)
        string(APPEND path "/${part}")
        if(NOT EXISTS "${path}")
          file(MAKE_DIRECTORY "${path}")
          file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
            GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        endif()
      endforeach()
    endforeach()
  ]])
  install(TARGETS sumprod RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES man/sumprod.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)
endif()

set(CPACK_PACKAGE_VENDOR "the sumprod authors")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack-components.cmake)
set(CPACK_SUMPROD_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/cpack-one-version.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/cpack-reproducible.cmake)
include(CPack)
