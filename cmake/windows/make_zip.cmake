# Makes the Windows download (zip.cmake): ZIP holds the folder FOLDER with
# the programs (stripped with STRIP where it is set), README.md, LICENSE.txt,
# CHANGELOG.md, each manual page of PAGES as text (PROGRAM.txt, by GROFF) and
# the photos of EXAMPLES in examples\. Lists are separated by '|'. The zip
# is made beside ZIP and then takes its name, so that a zip cut short never
# stands there.
foreach(list PROGRAMS PAGES EXAMPLES)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
get_filename_component(work ${ZIP} DIRECTORY)
set(stage ${work}/windows-zip)
set(top ${stage}/${FOLDER})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${top}/examples)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed ERROR_VARIABLE complaint)
  if(failed OR complaint)
    message(FATAL_ERROR "${ARGN}: ${failed} ${complaint}")
  endif()
endfunction()

foreach(program ${PROGRAMS})
  get_filename_component(name ${program} NAME)
  if(STRIP)
    run(${STRIP} -o ${top}/${name} ${program})
  else()
    file(COPY_FILE ${program} ${top}/${name})
  endif()
endforeach()
file(COPY_FILE ${SOURCE}/README.md ${top}/README.md)
file(COPY_FILE ${SOURCE}/LICENSE ${top}/LICENSE.txt)
file(COPY_FILE ${SOURCE}/CHANGELOG.md ${top}/CHANGELOG.md)
# Plain ASCII, without the overstrikes of bold and underlined text.
foreach(page ${PAGES})
  get_filename_component(name ${page} NAME_WE)
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${page} OUTPUT_FILE ${top}/${name}.txt
                  RESULT_VARIABLE failed ERROR_VARIABLE complaint)
  if(failed OR complaint)
    message(FATAL_ERROR "${page}: ${failed} ${complaint}")
  endif()
endforeach()
foreach(photo ${EXAMPLES})
  get_filename_component(name ${photo} NAME)
  file(COPY_FILE ${photo} ${top}/examples/${name})
endforeach()

# In the order of their names, so that the zip lists them alike each time.
file(GLOB_RECURSE entries RELATIVE ${stage} ${stage}/*)
list(SORT entries)
file(REMOVE ${ZIP}.part)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP}.part --format=zip -- ${entries} WORKING_DIRECTORY ${stage}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "zip: ${failed}")
endif()
file(RENAME ${ZIP}.part ${ZIP})
