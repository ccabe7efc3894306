# Prints why each test of the last run that was skipped could not run here,
# as the tests left it in SKIPPED_DIR.
file(GLOB reasons "${SKIPPED_DIR}/*")
if(NOT reasons)
  message("No test was skipped.")
  return()
endif()
list(LENGTH reasons count)
message("${count} tests were skipped, each for a reason of this machine:")
foreach(file ${reasons})
  file(READ "${file}" reason)
  string(STRIP "${reason}" reason)
  message("  ${reason}")
endforeach()
