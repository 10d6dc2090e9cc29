# Checks that a cross-built sumprod.exe is a 64-bit console program, loaded
# at a random address (ASLR, high entropy) with no code run from data (NX),
# that needs no DLL beyond those that ship with Windows, imports nothing that
# starts another program or a shell, carries no debug sections (the MinGW
# runtime's would make it several times larger), asks for no later Windows
# than there is, and carries its version resource, in the block of strings
# that Windows reads. Its manifest is manifest.py's to check.
#   cmake -D OBJDUMP=... -D WINDRES=... -D VERSION=... -D DESCRIPTION=... -D COPYRIGHT=... -D EXE=...
#     -P executable.cmake
cmake_minimum_required(VERSION 3.25)

# Stops with the message unless the text matches the regular expression.
function(require text pattern message)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot read ${EXE}: ${result}")
endif()
require("${headers}" "file format pei-x86-64"
  "not an x86-64 PE image")
require("${headers}" "Magic[ \t]+020b"
  "not PE32+")
require("${headers}" "Subsystem[ \t]+00000003"
  "not a console (CUI) program")
execute_process(COMMAND ${OBJDUMP} -h ${EXE} OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
if(sections MATCHES "[ \t](\\.debug[_a-z]*)")
  message(FATAL_ERROR "not stripped: it has a ${CMAKE_MATCH_1} section")
endif()

# Windows starts no program that asks for a later Windows than its own, and
# 10.0 is the last version of the subsystem.
if(NOT headers MATCHES "MajorSubsystemVersion[ \t]+([0-9]+)\nMinorSubsystemVersion[ \t]+([0-9]+)\n")
  message(FATAL_ERROR "no subsystem version in the PE header")
endif()
if("${CMAKE_MATCH_1}.${CMAKE_MATCH_2}" VERSION_GREATER 10.0)
  message(FATAL_ERROR "asks for subsystem version ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}, which no Windows is")
endif()

# DllCharacteristics: the value, then the name of each flag on a line of its own.
if(NOT headers MATCHES "DllCharacteristics[ \t]+([0-9a-f]+)\n")
  message(FATAL_ERROR "no DllCharacteristics in the PE header")
endif()
math(EXPR characteristics "0x${CMAKE_MATCH_1}")
foreach(flag IN ITEMS "HIGH_ENTROPY_VA|0x20" "DYNAMIC_BASE|0x40" "NX_COMPAT|0x100")
  string(REPLACE "|" ";" flag "${flag}")
  list(GET flag 0 name)
  list(GET flag 1 bit)
  math(EXPR set "${characteristics} & ${bit}")
  if(set EQUAL 0)
    message(FATAL_ERROR "DllCharacteristics ${CMAKE_MATCH_1} lacks ${name}")
  endif()
endforeach()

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

# The version resource, read back as resource script text.
execute_process(COMMAND ${WINDRES} -i ${EXE} -O rc OUTPUT_VARIABLE resources RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot read the resources of ${EXE}: ${result}")
endif()
# Windows shows the strings of the block that the translation names:
# language and code page, four hexadecimal digits each.
if(NOT resources MATCHES "BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"([0-9A-Fa-f]+)\"\n")
  message(FATAL_ERROR "the version resource has no block of strings")
endif()
string(TOUPPER "${CMAKE_MATCH_1}" block)
if(NOT resources MATCHES "VALUE \"Translation\", (0x[0-9a-f]+), ([0-9]+)\n")
  message(FATAL_ERROR "the version resource has no translation")
endif()
# A ninth digit, dropped after, keeps the leading zeros that math drops.
math(EXPR translation "0x100000000 + (${CMAKE_MATCH_1} << 16) + ${CMAKE_MATCH_2}" OUTPUT_FORMAT HEXADECIMAL)
string(SUBSTRING "${translation}" 3 8 translation)
string(TOUPPER "${translation}" translation)
if(NOT block STREQUAL translation)
  message(FATAL_ERROR "the version resource's strings are in block ${block}, its translation names ${translation}")
endif()
string(REPLACE "." ", " numeric_version "${VERSION}, 0")
foreach(field IN ITEMS FILEVERSION PRODUCTVERSION)
  require("${resources}" "\n ${field} ${numeric_version}\n"
    "no version resource with ${field} ${numeric_version}")
endforeach()
foreach(expected IN ITEMS "FileDescription|${DESCRIPTION}" "FileVersion|${VERSION}"
    "InternalName|sumprod" "LegalCopyright|${COPYRIGHT}" "OriginalFilename|sumprod.exe"
    "ProductName|sumprod" "ProductVersion|${VERSION}")
  string(REPLACE "|" ";" expected "${expected}")
  list(GET expected 0 key)
  list(GET expected 1 value)
  string(FIND "${resources}" "VALUE \"${key}\", \"${value}\"\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the version resource has no ${key} \"${value}\"")
  endif()
endforeach()

