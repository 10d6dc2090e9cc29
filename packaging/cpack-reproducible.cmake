# Run by CPack once it has made the packages (CPACK_POST_BUILD_SCRIPTS), so
# that they are the same bytes on every machine, whatever its umask, clock or
# file system:
#  - The tarball is packed again with GNU tar as the reproducible-builds
#    project advises: entries sorted by name, owned by root (0), every time
#    SOURCE_DATE_EPOCH, modes 0644 and 0755 whatever the umask, and gzip
#    with no name or time in its header. CPack 3.25 takes the order from the
#    file system, and owners and times from the files.
#  - The zip goes through Debian's strip-nondeterminism, which sorts its
#    entries, sets their times and drops the extra fields that hold the
#    owner and the access times. It holds no folders, and its files' modes
#    are the ones install() gives them.
# The Debian package is dpkg-buildpackage's, and reproducible as Debian makes its own.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.tar\\.gz$")
    find_program(TAR NAMES gtar tar REQUIRED)
    find_program(GZIP gzip REQUIRED)
    set(unpacked "${package}.unpacked")
    file(REMOVE_RECURSE "${unpacked}")
    file(MAKE_DIRECTORY "${unpacked}")
    execute_process(COMMAND ${TAR} -xzf "${package}" -C "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB top_entries RELATIVE "${unpacked}" "${unpacked}/*")
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
        ${TAR} --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
          "--mtime=@$ENV{SOURCE_DATE_EPOCH}" --mode=u=rwX,go=rX --directory "${unpacked}"
          ${top_entries}
      COMMAND ${GZIP} -9n
      OUTPUT_FILE "${package}"
      COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${unpacked}")
  elseif(package MATCHES "\\.zip$")
    find_program(STRIP_NONDETERMINISM strip-nondeterminism)
    if(NOT STRIP_NONDETERMINISM)
      message(FATAL_ERROR "strip-nondeterminism is needed to make the zip reproducible"
        " (Debian: apt-get install strip-nondeterminism)")
    endif()
    execute_process(COMMAND ${STRIP_NONDETERMINISM} --type zip
        --timestamp "$ENV{SOURCE_DATE_EPOCH}" "${package}"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
