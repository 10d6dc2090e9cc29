# sumprod.exe, built with the windows preset's own settings in a build folder
# of this build's, whatever generator either uses.
include(ExternalProject)
set(windows_dir ${CMAKE_CURRENT_BINARY_DIR}/windows)
set(windows_exe ${windows_dir}/sumprod.exe)
ExternalProject_Add(sumprod_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${windows_dir}
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> --preset windows
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
  INSTALL_COMMAND ""
  BUILD_ALWAYS TRUE
  BUILD_BYPRODUCTS ${windows_exe})
add_dependencies(dialogue_tests sumprod_windows)
add_dependencies(terminal_tests sumprod_windows)

add_test(NAME windows.executable
  COMMAND ${CMAKE_COMMAND} -D OBJDUMP=${MINGW_OBJDUMP} -D WINDRES=${MINGW_WINDRES}
    -D VERSION=${PROJECT_VERSION} -D EXE=${windows_exe}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/check_windows_exe.cmake)

# A prefix of its own in the build folder, with Wine's own messages off and
# no offer to install Mono or Gecko. Its server and services are started
# once, before the tests (the first start takes several seconds), and kept
# until the last one: services that a test's own run started would hold
# its standard error open for seconds after the program has ended.
set(wine_env ${CMAKE_COMMAND} -E env
  WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/wine-prefix
  WINEDEBUG=-all
  WINEDLLOVERRIDES=mscoree,mshtml=)
add_test(NAME wine.start
  COMMAND ${wine_env} sh ${CMAKE_CURRENT_SOURCE_DIR}/start-wine.sh
    ${WINESERVER} ${WINEBOOT} ${CMAKE_CURRENT_BINARY_DIR}/wine-start.log)
add_test(NAME wine.stop COMMAND ${wine_env} ${WINESERVER} -k)
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 180)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine_prefix TIMEOUT 30)

set(wine_sumprod --windows -- ${wine_env} ${WINE} ${windows_exe})
# Wine opens a file of its own on a closed descriptor 1 before the program
# starts, so a closed standard output cannot be shown to it.
gtest_discover_tests(dialogue_tests NO_PRETTY_VALUES
  TEST_PREFIX wine.
  TEST_FILTER -Streams/OutputFailure.*/closed
  EXTRA_ARGS ${wine_sumprod}
  PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 120)
# The screens as typed at a Wine console; it cannot be given Ctrl-Z, so end
# of input stays out, and the clear sequence is Linux's own.
gtest_discover_tests(terminal_tests NO_PRETTY_VALUES
  TEST_PREFIX wine.
  TEST_FILTER Typing/*
  EXTRA_ARGS ${wine_sumprod}
  PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 120)
