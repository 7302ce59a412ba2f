# Checks that a shared module exports exactly the expected symbols.
#   cmake -DMODULE=<file> -DEXPECTED=<name,name,...> -P check_exports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/exportedNames.cmake)
execute_process(COMMAND nm -D --defined-only "${MODULE}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm could not read ${MODULE}: ${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(exported "")
foreach(line IN LISTS lines)
  if(line MATCHES "([^ ]+)$")
    list(APPEND exported "${CMAKE_MATCH_1}")
  endif()
endforeach()
vorlith_require_exports("${MODULE}" "${exported}")
message(STATUS "${MODULE} exports exactly [${exported}]")
