# Fails unless the names a module exports (a list) are exactly those of
# EXPECTED (comma-separated), in any order.
function(vorlith_require_exports module exported)
  list(SORT exported)
  string(REPLACE "," ";" expected "${EXPECTED}")
  list(SORT expected)
  if(NOT exported STREQUAL expected)
    message(FATAL_ERROR "${module} exports [${exported}], expected exactly [${expected}]")
  endif()
endfunction()
