# photonym_program(TARGET MAIN [WINDOW n]): a program of the project, built
# from its main source on the steps. WINDOW builds it for tests, reading n
# photos ahead from the first one wherever the files lie. The programs and
# their builds for tests are made by this one function, so that they differ
# in the window alone.
function(photonym_program target main)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "WINDOW" "")
  add_executable(${target} ${main})
  target_link_libraries(${target} PRIVATE photonym::steps photonym_warnings)
  target_compile_definitions(${target} PRIVATE PHOTONYM_VERSION="${PROJECT_VERSION}")
  if(arg_WINDOW)
    target_compile_definitions(${target} PRIVATE PHOTONYM_READ_AHEAD_WINDOW=${arg_WINDOW})
  endif()
endfunction()
