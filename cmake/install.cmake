# The install rules, and the library as a package for other programs:
# CMake's find_package(photonym) gives photonym::exif; pkg-config gives the
# same as "photonym". debian/ makes the Debian packages from these rules.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS photonym_exif EXPORT photonymTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/photonym)
# The programs (cmake/programs.cmake) and their manual pages.
get_property(programs GLOBAL PROPERTY PHOTONYM_PROGRAMS)
if(programs)
  set(pages "")
  foreach(program ${programs})
    list(APPEND pages ${PROJECT_BINARY_DIR}/${program}.1)
  endforeach()
  install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(EXPORT photonymTargets NAMESPACE photonym:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/photonym)
configure_package_config_file(cmake/photonymConfig.cmake.in ${PROJECT_BINARY_DIR}/photonymConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/photonym)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/photonymConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/photonymConfig.cmake ${PROJECT_BINARY_DIR}/photonymConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/photonym)

# pkg-config finds the directories relative to the .pc file itself, so that
# the installed tree may be moved (a DESTDIR, a package's prefix); the paths
# are worked out from the real install directories, which GNUInstallDirs
# chooses by layout (lib/x86_64-linux-gnu under /usr on Debian). pkgconf
# leaves the system's library directory out of --libs only when it reads
# it as the very text of its list, never through "..": a tree that stays
# where it is installed names its directories as they are.
if(PHOTONYM_RELOCATABLE_PC)
  set(pc_dir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH prefix ${pc_dir} ${CMAKE_INSTALL_PREFIX})
  file(RELATIVE_PATH libdir ${pc_dir} ${CMAKE_INSTALL_FULL_LIBDIR})
  file(RELATIVE_PATH includedir ${pc_dir} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
  set(PHOTONYM_PC_PREFIX "\${pcfiledir}/${prefix}")
  set(PHOTONYM_PC_LIBDIR "\${pcfiledir}/${libdir}")
  set(PHOTONYM_PC_INCLUDEDIR "\${pcfiledir}/${includedir}")
else()
  set(PHOTONYM_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(PHOTONYM_PC_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})
  set(PHOTONYM_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_INCLUDEDIR})
endif()
configure_file(cmake/photonym.pc.in ${PROJECT_BINARY_DIR}/photonym.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/photonym.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Removal: the uninstaller, and beside it the list of what the install put
# in place (install_list.cmake, the last step, writes it).
set(photonym_list_dir ${CMAKE_INSTALL_DATADIR}/photonym)
install(FILES cmake/uninstall.cmake DESTINATION ${photonym_list_dir})
install(CODE "set(photonym_list_dir [==[${photonym_list_dir}]==])
set(photonym_build_dir [==[${PROJECT_BINARY_DIR}]==])")
install(SCRIPT cmake/install_list.cmake)
