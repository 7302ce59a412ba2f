# Checks that a Windows DLL exports exactly the expected names and imports
# from no DLL outside the allowed (system) ones.
#   cmake -DOBJDUMP=<objdump> -DMODULE=<dll> -DEXPECTED=<name,...> -DALLOWED=<dll,...> -P check_windows_module.cmake
cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/exportedNames.cmake)
execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump could not read ${MODULE}: ${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")

set(exported "")
set(imported "")
set(inNames FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "\\[Ordinal/Name Pointer\\] Table")
    set(inNames TRUE)
  elseif(inNames AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
    list(APPEND exported "${CMAKE_MATCH_1}")
  elseif(inNames)
    set(inNames FALSE)
  endif()
  if(line MATCHES "DLL Name: (.+)$")
    string(TOLOWER "${CMAKE_MATCH_1}" dll)
    list(APPEND imported "${dll}")
  endif()
endforeach()

vorlith_require_exports("${MODULE}" "${exported}")

string(TOLOWER "${ALLOWED}" allowed)
string(REPLACE "," ";" allowed "${allowed}")
foreach(dll IN LISTS imported)
  if(NOT dll IN_LIST allowed)
    message(FATAL_ERROR "${MODULE} imports from ${dll}, which is not a system DLL (imports: ${imported})")
  endif()
endforeach()
message(STATUS "${MODULE} exports exactly [${exported}] and imports only from [${imported}]")
