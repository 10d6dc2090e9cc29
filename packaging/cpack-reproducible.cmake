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
#  - The Debian package is built again by dpkg-deb, which sorts its files,
#    makes root their owner and takes its times from SOURCE_DATE_EPOCH, from
#    its files with modes set as in the tarball, and with Installed-Size
#    counted as dpkg-gencontrol counts it: each file in whole KiB and one for
#    each folder. CPack adds up the folders' own sizes instead, which differ
#    from one file system to another (4096 bytes on ext4, less on tmpfs), and
#    writes the package's members with the modes that the umask gave them.
#    Its programs also lose the compilers' notes, as dh_strip strips them
#    (--remove-section=.comment --remove-section=.note): CPack's strip
#    leaves them, and lintian reports binary-has-unneeded-section.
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
  elseif(package MATCHES "\\.deb$")
    find_program(DPKG_DEB dpkg-deb REQUIRED)
    set(unpacked "${package}.unpacked")
    file(REMOVE_RECURSE "${unpacked}")
    execute_process(COMMAND ${DPKG_DEB} --raw-extract "${package}" "${unpacked}"
      COMMAND_ERROR_IS_FATAL ANY)
    find_program(STRIP strip REQUIRED)
    file(GLOB programs RELATIVE "${unpacked}" "${unpacked}/usr/bin/*")
    file(READ "${unpacked}/DEBIAN/md5sums" md5sums)
    foreach(program IN LISTS programs)
      execute_process(COMMAND ${STRIP} --remove-section=.comment --remove-section=.note
        "${unpacked}/${program}" COMMAND_ERROR_IS_FATAL ANY)
      file(MD5 "${unpacked}/${program}" md5)
      string(REGEX REPLACE "(^|\n)[0-9a-f]+  ${program}\n" "\\1${md5}  ${program}\n"
        md5sums "${md5sums}")
    endforeach()
    file(WRITE "${unpacked}/DEBIAN/md5sums" "${md5sums}")
    file(GLOB_RECURSE paths LIST_DIRECTORIES true "${unpacked}/*")
    set(installed_kib 0)
    foreach(path IN LISTS paths)
      if(path MATCHES "^${unpacked}/DEBIAN(/|$)")
        continue()
      elseif(IS_DIRECTORY "${path}")
        math(EXPR installed_kib "${installed_kib} + 1")
      else()
        file(SIZE "${path}" size)
        math(EXPR installed_kib "${installed_kib} + (${size} + 1023) / 1024")
      endif()
    endforeach()
    file(READ "${unpacked}/DEBIAN/control" control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${installed_kib}\n"
      control "${control}")
    file(WRITE "${unpacked}/DEBIAN/control" "${control}")
    execute_process(COMMAND chmod -R u=rwX,go=rX "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zgzip --build "${unpacked}" "${package}"
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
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
