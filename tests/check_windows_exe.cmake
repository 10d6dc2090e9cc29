# Checks that a cross-built sumprod.exe is a 64-bit console program that
# needs no DLL beyond those that ship with Windows and imports nothing that
# starts another program or a shell.
#   cmake -D OBJDUMP=... -D EXE=... -P check_windows_exe.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot read ${EXE}: ${result}")
endif()
if(NOT headers MATCHES "file format pei-x86-64")
  message(FATAL_ERROR "not an x86-64 PE image")
endif()
if(NOT headers MATCHES "Magic[ \t]+020b")
  message(FATAL_ERROR "not PE32+")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+00000003")
  message(FATAL_ERROR "not a console (CUI) program")
endif()

set(system_dlls kernel32.dll msvcrt.dll)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "no imported DLLs found; cannot check them")
endif()
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST system_dlls)
    message(FATAL_ERROR "needs ${dll}, which Windows does not ship")
  endif()
endforeach()

# Each imported function is listed as "<address> <hint> <name>".
string(REGEX MATCHALL "\n\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_][A-Za-z0-9_]*" functions "${headers}")
if(NOT functions)
  message(FATAL_ERROR "no imported functions found; cannot check them")
endif()
foreach(function IN LISTS functions)
  string(REGEX REPLACE ".* " "" name "${function}")
  if(name MATCHES "^_?w?(system|popen|spawn.*|exec[lv].*)$|^CreateProcess|^ShellExecute|^WinExec$")
    message(FATAL_ERROR "imports ${name}, which starts another program")
  endif()
endforeach()
