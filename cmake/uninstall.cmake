# Removes an install of photonym from its prefix: each file that the list
# beside this script names, then the project's own folders (those named
# photonym, and any beneath them) that are left empty; no other file or
# folder. Installed as share/photonym/uninstall.cmake, and run from there:
#   cmake -P PREFIX/share/photonym/uninstall.cmake
# The list's paths are relative to its folder, so that a tree that was
# moved is removed where it lies now. The list itself goes last: a removal
# cut short can be run again.
cmake_minimum_required(VERSION 3.25)

set(here "${CMAKE_CURRENT_LIST_DIR}")
set(list "${here}/install_manifest.txt")
if(NOT EXISTS "${list}")
  message(FATAL_ERROR "No list of the installed files: ${list}")
endif()
file(STRINGS "${list}" installed)

# The folders from the file's own up to the nearest one named photonym; none
# for a file that lies in no folder of the project's (bin/, lib/).
function(project_folders_of path out)
  set(folders "")
  get_filename_component(folder "${path}" DIRECTORY)
  get_filename_component(above "${folder}" DIRECTORY)
  while(NOT folder STREQUAL above)
    list(APPEND folders "${folder}")
    get_filename_component(name "${folder}" NAME)
    if(name STREQUAL "photonym")
      set(${out} "${folders}" PARENT_SCOPE)
      return()
    endif()
    set(folder "${above}")
    get_filename_component(above "${folder}" DIRECTORY)
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(folders "")
foreach(relative IN LISTS installed)
  get_filename_component(path "${relative}" ABSOLUTE BASE_DIR "${here}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
  endif()
  project_folders_of("${path}" own)
  list(APPEND folders ${own})
endforeach()

# Deepest first, so that a folder's empty subfolders are gone before it is
# looked at.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  file(GLOB left LIST_DIRECTORIES true "${folder}/*")
  if(IS_DIRECTORY "${folder}" AND NOT left)
    message(STATUS "Removing: ${folder}/")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
