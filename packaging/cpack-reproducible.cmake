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
# A step that fails leaves no package: what CPack made is removed before
# CPack copies it to the output folder, which never holds a package that is
# not the reproducible one (cpack-one-version.cmake removed an earlier one).
function(sumprod_failed message)
  set(names)
  foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name "${package}" NAME)
    file(REMOVE "${package}")
    list(APPEND names "${name}")
  endforeach()
  string(STRIP "${message}" message)
  message(FATAL_ERROR "${message}\nSo no ${names} is made.")
endfunction()
function(sumprod_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    sumprod_failed("${command} failed (${status}): ${errors}")
  endif()
endfunction()
foreach(tool IN ITEMS tar:gtar:tar gzip:gzip strip-nondeterminism:strip-nondeterminism)
  string(REPLACE ":" ";" tool "${tool}")
  list(POP_FRONT tool debian_package)
  string(MAKE_C_IDENTIFIER "SUMPROD_${debian_package}" variable)
  find_program(${variable} NAMES ${tool})
  if(NOT ${variable})
    sumprod_failed("${tool} is needed to make the packages reproducible"
      " (Debian: apt-get install ${debian_package})")
  endif()
endforeach()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.tar\\.gz$")
    set(unpacked "${package}.unpacked")
    file(REMOVE_RECURSE "${unpacked}")
    file(MAKE_DIRECTORY "${unpacked}")
    sumprod_run(${SUMPROD_tar} -xzf "${package}" -C "${unpacked}")
    file(GLOB top_entries RELATIVE "${unpacked}" "${unpacked}/*")
    sumprod_run(${CMAKE_COMMAND} -E env LC_ALL=C
      ${SUMPROD_tar} --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
        "--mtime=@$ENV{SOURCE_DATE_EPOCH}" --mode=u=rwX,go=rX --directory "${unpacked}"
        "--file=${package}.tar" ${top_entries})
    sumprod_run(${SUMPROD_gzip} -9nf "${package}.tar")
    file(RENAME "${package}.tar.gz" "${package}")
    file(REMOVE_RECURSE "${unpacked}")
  elseif(package MATCHES "\\.zip$")
    sumprod_run(${SUMPROD_strip_nondeterminism} --type zip
      --timestamp "$ENV{SOURCE_DATE_EPOCH}" "${package}")
  endif()
endforeach()
