# The Windows download, made with every Windows build of the project itself:
# photonym-VERSION-windows-x86_64.zip at the top of the build tree holds one
# folder of that name with the programs (PHOTONYM_PROGRAMS, so that a later
# program joins it by itself), README.md, LICENSE.txt, CHANGELOG.md, each
# program's manual page as text (PROGRAM.txt) and the example photos, which
# the README's Windows session renames. PHOTONYM_WINDOWS_ZIP names it.
if(NOT WIN32 OR NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" arch)
if(arch STREQUAL "amd64")
  set(arch x86_64)
endif()
set(folder photonym-${PROJECT_VERSION}-windows-${arch})
set(PHOTONYM_WINDOWS_ZIP ${PROJECT_BINARY_DIR}/${folder}.zip)
# The manual pages as plain text, to be read in any editor.
find_program(PHOTONYM_GROFF groff REQUIRED)

get_property(programs GLOBAL PROPERTY PHOTONYM_PROGRAMS)
set(program_files "")
set(pages "")
foreach(program ${programs})
  list(APPEND program_files $<TARGET_FILE:${program}>)
  list(APPEND pages ${PROJECT_BINARY_DIR}/${program}.1)
endforeach()
file(GLOB examples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.jpg ${PROJECT_SOURCE_DIR}/examples/*.JPG)
set(texts ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set(make_zip ${CMAKE_CURRENT_LIST_DIR}/make_zip.cmake)
add_custom_command(OUTPUT ${PHOTONYM_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -DZIP=${PHOTONYM_WINDOWS_ZIP} -DFOLDER=${folder} "-DPROGRAMS=$<JOIN:${program_files},|>"
          "-DPAGES=$<JOIN:${pages},|>" "-DEXAMPLES=$<JOIN:${examples},|>" -DSOURCE=${PROJECT_SOURCE_DIR}
          -DGROFF=${PHOTONYM_GROFF} -DSTRIP=${CMAKE_STRIP} -P ${make_zip}
  DEPENDS ${programs} ${pages} ${examples} ${texts} ${make_zip}
  COMMENT "Making ${folder}.zip"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${PHOTONYM_WINDOWS_ZIP})
