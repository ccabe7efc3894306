# photonym_program(TARGET MAIN [WINDOW n]): a program of the project, built
# from its main source (its help text and its loop) on the shell and the
# steps. WINDOW builds it for tests, reading n photos ahead from the first
# one wherever the files lie. The programs and their builds for tests are
# made by this one function, so that they differ in the window alone.
#
# Each program (not its builds for tests) joins the global property
# PHOTONYM_PROGRAMS, the one list of them, from which the install, the
# Windows download and the tests of the programs take them; its main source
# is its PHOTONYM_MAIN, and its manual page, TARGET.1.in beside the main
# (which states the version of project()), is TARGET.1 at the top of the
# build tree.
#
# On Windows each carries the manifest of cmake/windows/program.manifest.
if(WIN32)
  set(PHOTONYM_PROGRAM_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/windows/program.manifest)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/program.rc.in ${PROJECT_BINARY_DIR}/program.rc @ONLY)
endif()

function(photonym_program target main)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "WINDOW" "")
  add_executable(${target} ${main})
  target_link_libraries(${target} PRIVATE photonym::shell photonym::steps photonym_warnings)
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/program.rc)
    set_property(SOURCE ${PROJECT_BINARY_DIR}/program.rc APPEND PROPERTY OBJECT_DEPENDS ${PHOTONYM_PROGRAM_MANIFEST})
  endif()
  if(arg_WINDOW)
    target_compile_definitions(${target} PRIVATE PHOTONYM_READ_AHEAD_WINDOW=${arg_WINDOW})
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY PHOTONYM_PROGRAMS ${target})
  set_property(TARGET ${target} PROPERTY PHOTONYM_MAIN ${main})
  get_filename_component(folder ${main} DIRECTORY)
  configure_file(${folder}/${target}.1.in ${PROJECT_BINARY_DIR}/${target}.1 @ONLY)
endfunction()

# The programs, each a folder with its main and its manual page.
photonym_program(photonym ${PROJECT_SOURCE_DIR}/renamer/main.cpp)
photonym_program(photonym-undo ${PROJECT_SOURCE_DIR}/undo/main.cpp)
photonym_program(photonym-sidecars ${PROJECT_SOURCE_DIR}/sidecars/main.cpp)
