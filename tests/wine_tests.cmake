# sumprod.exe, built with the windows preset's own settings in a build folder
# of this build's, whatever generator either uses, and installed into a
# folder of its own, so that its path does not depend on the generator.
include(ExternalProject)
set(windows_dir ${CMAKE_CURRENT_BINARY_DIR}/windows)
set(windows_program_dir ${CMAKE_CURRENT_BINARY_DIR}/windows-program)
set(windows_exe ${windows_program_dir}/sumprod.exe)
ExternalProject_Add(sumprod_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${windows_dir}
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> --preset windows
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --config Release
  # Removed first: an install skips a file of the same size and time to the
  # second, so that an exe rebuilt within a second would stay the old one.
  INSTALL_COMMAND ${CMAKE_COMMAND} -E rm -f ${windows_exe}
    COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR> --config Release
      --component program --prefix ${windows_program_dir}
  BUILD_ALWAYS TRUE
  BUILD_BYPRODUCTS ${windows_exe})

# A Windows helper that runs sumprod.exe in its own console and reports the
# console's output mode before and after.
set(console_mode_exe ${CMAKE_CURRENT_BINARY_DIR}/console_mode.exe)
add_custom_command(OUTPUT ${console_mode_exe}
  COMMAND ${MINGW_CXX} -std=c++20 -O2 -Wall -Wextra -Werror -static
    -o ${console_mode_exe} ${CMAKE_CURRENT_SOURCE_DIR}/windows/console_mode.cpp
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/console_mode.cpp
  VERBATIM)
add_custom_target(console_mode_helper DEPENDS ${console_mode_exe})
add_executable(console_mode_tests console_mode_test.cpp)
target_link_libraries(console_mode_tests PRIVATE test_harness test_screen)
target_compile_features(console_mode_tests PRIVATE cxx_std_20)
set_target_properties(console_mode_tests PROPERTIES CXX_EXTENSIONS OFF)
add_dependencies(console_mode_tests sumprod_windows console_mode_helper)
add_dependencies(dialogue_tests sumprod_windows)
add_dependencies(terminal_tests sumprod_windows)

add_test(NAME windows.executable
  COMMAND ${CMAKE_COMMAND} -D OBJDUMP=${MINGW_OBJDUMP} -D WINDRES=${MINGW_WINDRES}
    -D VERSION=${PROJECT_VERSION} -D "DESCRIPTION=${PROJECT_DESCRIPTION}"
    -D "COPYRIGHT=${SUMPROD_COPYRIGHT}" -D EXE=${windows_exe}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/executable.cmake)
add_test(NAME windows.manifest
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/windows/manifest.py ${windows_exe}
    ${PROJECT_VERSION})

# A prefix of its own in the build folder, with Wine's own messages off
# (start-wine.sh turns off what else it would do). Its server and services are started
# once, before the tests (the first start takes several seconds), and kept
# until the last one: services that a test's own run started would hold
# its standard error open for seconds after the program has ended. `env`
# replaces itself with Wine, so the child a test starts is Wine itself.
set(wine_env env
  WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/wine-prefix
  WINEDEBUG=-all)
add_test(NAME wine.start
  COMMAND ${wine_env} sh ${CMAKE_CURRENT_SOURCE_DIR}/start-wine.sh
    ${WINESERVER} ${WINEBOOT} ${CMAKE_CURRENT_BINARY_DIR}/wine-start.log)
add_test(NAME wine.stop COMMAND ${wine_env} sh ${CMAKE_CURRENT_SOURCE_DIR}/stop-wine.sh ${WINESERVER})
# Its own prefix, since start-wine.sh stops any server of the one it is given.
add_test(NAME wine.start.descriptors
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/start-wine-descriptors.sh ${CMAKE_CURRENT_SOURCE_DIR}/start-wine.sh
    ${WINESERVER} ${WINEBOOT} ${CMAKE_CURRENT_BINARY_DIR}/wine-descriptors)
set_tests_properties(wine.start.descriptors PROPERTIES
  ENVIRONMENT WINEDEBUG=-all TIMEOUT 180)
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 180)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine_prefix TIMEOUT 30)

set(wine_sumprod --windows -- ${wine_env} ${WINE} ${windows_exe})
# Through pipes, Wine's errors are on too: the harness keeps them apart from
# the program's standard error, and shows them when Wine fails a run.
set(wine_sumprod_piped --windows -- ${wine_env} WINEDEBUG=-all,err+all ${WINE} ${windows_exe})
# Wine opens a file of its own on a closed descriptor 1 before the program
# starts, so a closed standard output cannot be shown to it.
gtest_discover_tests(dialogue_tests NO_PRETTY_VALUES
  TEST_PREFIX wine.
  TEST_FILTER -Streams/OutputFailure.*/closed
  EXTRA_ARGS ${wine_sumprod_piped}
  PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 120)
# The screens as typed at a Wine console that already holds more than a
# screenful of its own earlier output, as a console does where a user has
# worked before: the program starts with the cursor at the bottom, not at
# the top-left. The console cannot be given Ctrl-Z, so end of input stays
# out, and the clear sequence is Linux's own.
gtest_discover_tests(terminal_tests NO_PRETTY_VALUES
  TEST_PREFIX wine.
  TEST_FILTER Typing/*
  WORKING_DIRECTORY ${windows_program_dir}
  EXTRA_ARGS --windows -- ${wine_env} ${WINE} cmd /c
    "(for /l %i in (1,1,30) do @echo older output %i) & sumprod.exe"
  PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 120)
gtest_discover_tests(terminal_tests NO_PRETTY_VALUES
  TEST_PREFIX wine.
  TEST_FILTER MixedStreams*:ClearSequence*
  EXTRA_ARGS ${wine_sumprod}
  PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 120)
add_test(NAME wine.pages.README-windows.txt
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/page_examples.py
    ${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in --windows -- ${wine_env} ${WINE} ${windows_exe})
set_tests_properties(wine.pages.README-windows.txt PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 120)
gtest_discover_tests(console_mode_tests NO_PRETTY_VALUES
  TEST_PREFIX wine.
  EXTRA_ARGS --windows -- ${wine_env} ${WINE} ${console_mode_exe} ${windows_exe}
  PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 120)

# The benchmark of dialogues typed on a terminal under Wine, through the
# tests' harness and screen, against two C programs built here for Windows:
# an empty one and the floor. Its folder holds them and its own Wine prefix.
set(bench_dir ${CMAKE_CURRENT_BINARY_DIR}/bench)
file(MAKE_DIRECTORY ${bench_dir})
set(bench_exes)
foreach(program IN ITEMS empty floor)
  add_custom_command(OUTPUT ${bench_dir}/${program}.exe
    COMMAND ${MINGW_CC} -std=c17 -O2 -Wall -Wextra -Werror -static
      -o ${bench_dir}/${program}.exe ${PROJECT_SOURCE_DIR}/bench/${program}.c
    DEPENDS ${PROJECT_SOURCE_DIR}/bench/${program}.c
    VERBATIM)
  list(APPEND bench_exes ${bench_dir}/${program}.exe)
endforeach()
add_custom_target(bench_windows_programs DEPENDS ${bench_exes})
add_executable(wine_terminal_bench ${PROJECT_SOURCE_DIR}/bench/wine_terminal.cpp)
target_include_directories(wine_terminal_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wine_terminal_bench PRIVATE test_child_process test_screen)
target_compile_features(wine_terminal_bench PRIVATE cxx_std_20)
set_target_properties(wine_terminal_bench PROPERTIES CXX_EXTENSIONS OFF)
target_compile_definitions(wine_terminal_bench PRIVATE BENCH_DIR="${bench_dir}"
  SUMPROD_EXE="${windows_exe}" START_WINE="${CMAKE_CURRENT_SOURCE_DIR}/start-wine.sh"
  STOP_WINE="${CMAKE_CURRENT_SOURCE_DIR}/stop-wine.sh"
  WINE="${WINE}" WINEBOOT="${WINEBOOT}" WINESERVER="${WINESERVER}")
add_dependencies(wine_terminal_bench sumprod_windows bench_windows_programs)
