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
