# The last step of an install (install.cmake): the list of the files that it
# put in place, written beside the uninstaller, each path relative to the
# list's folder so that the tree may be moved and still be removed. Each
# prefix keeps the list of its own install, whichever install of the build
# came last, and also once the build is gone.
#   photonym_list_dir   the uninstaller's folder, relative to the prefix
#   photonym_build_dir  the build's top folder
if(IS_ABSOLUTE "${photonym_list_dir}")
  set(dir "$ENV{DESTDIR}${photonym_list_dir}")
else()
  set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${photonym_list_dir}")
endif()
set(list "${dir}/install_manifest.txt")
set(lines "")
foreach(path IN LISTS CMAKE_INSTALL_MANIFEST_FILES ITEMS "${list}")
  file(RELATIVE_PATH relative "${dir}" "${path}")
  string(APPEND lines "${relative}\n")
endforeach()
message(STATUS "Installing: ${list}")
file(WRITE "${list}" "${lines}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${list}")

# CMake writes the build's own list right after this, over the last one;
# where that is another user's (an install with sudo made it root's), it
# could not, and the install would fail at its end: it goes first.
if(CMAKE_INSTALL_COMPONENT)
  file(REMOVE "${photonym_build_dir}/install_manifest_${CMAKE_INSTALL_COMPONENT}.txt")
else()
  file(REMOVE "${photonym_build_dir}/install_manifest.txt")
endif()
