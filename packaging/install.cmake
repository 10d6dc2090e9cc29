# What `cmake --install` puts under the prefix, and the packages CPack makes
# of it. Each kind of package takes its own components:
#   TGZ  program, manual, license     bin/, share/man/man1/, share/doc/sumprod/
#   DEB  program, debian              /usr/bin/, the manual page and changelog
#                                     compressed, the licence as a copyright file
#   ZIP  program, license             sumprod.exe, LICENSE.txt, README.txt
# A plain install takes all but the Debian files.
include(GNUInstallDirs)
# The project's own address: upstream's contact in the copyright file, and
# the Debian package's maintainer unless a packager names one of their own.
set(SUMPROD_CONTACT "sumprod maintainers <maintainers@sumprod.example.org>")
set(SUMPROD_MAINTAINER "${SUMPROD_CONTACT}"
  CACHE STRING "Who answers for the Debian package: its Maintainer field, and nothing else")
include(${PROJECT_SOURCE_DIR}/packaging/source-date.cmake)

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
  include(${PROJECT_SOURCE_DIR}/packaging/debian.cmake)
endif()

set(CPACK_PACKAGE_VENDOR "the sumprod authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ask for two whole numbers and write their sum and product")
set(CPACK_PACKAGE_DESCRIPTION [[
sumprod clears the screen, asks for two whole numbers, one after the other,
and writes their sum and their product, both in 32-bit two's-complement
arithmetic that wraps around. It reads each number as scanf's %d does,
leaving the rest of a line for the next one, and never stops on odd input:
both prompts and both result lines are always written, and the exit status
says whether both numbers were read and in range.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack-components.cmake)
# The same sources give the same packages: see packaging/source-date.cmake.
# Quoted: an empty value must stay set, or the guard in cpack-components.cmake
# would not see it.
set(CPACK_SUMPROD_SOURCE_DATE_EPOCH "${SUMPROD_SOURCE_DATE_EPOCH}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/cpack-one-version.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/cpack-reproducible.cmake)
include(CPack)
