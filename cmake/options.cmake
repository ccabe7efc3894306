# Every option of the build, in one place.

# A project that takes this one in with add_subdirectory or FetchContent gets
# the library (photonym::exif) and the programs, and none of the tests,
# benchmarks, fuzz targets, install rules or packages.
if(PROJECT_IS_TOP_LEVEL)
  option(PHOTONYM_BUILD_TESTS "Build the tests" ON)
  option(PHOTONYM_BUILD_BENCH "Build the benchmarks" ON)
  # The sanitizers' flags come with the asan and fuzz presets, for every
  # target of the build alike.
  option(PHOTONYM_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
  # The coverage preset's flags instrument every program; this adds the test
  # that reports what the others reached.
  option(PHOTONYM_COVERAGE "Report the coverage of the libraries by the tests (needs clang)" OFF)
  # The tests that start the built programs need a POSIX system that can
  # start them: not Windows (whose programs are tested from Linux, through
  # wine), and not an emulator that cannot follow an exec (qemu-user).
  option(PHOTONYM_TOOL_TESTS "Build the tests that start the built programs" ON)
  # A cross build finds no GoogleTest for its target: it builds one from the
  # sources that Debian's googletest package installs.
  set(PHOTONYM_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built where none is installed")
  # Real camera files and another tool's readings of them (../shared/corpus
  # beside the project); the tests and benchmarks that need them are skipped
  # when the folder is not there.
  get_filename_component(corpus "${PROJECT_SOURCE_DIR}/../shared/corpus" ABSOLUTE)
  set(PHOTONYM_CORPUS_DIR "${corpus}" CACHE PATH "Folder of real camera files for the corpus tests and benchmarks")
  # The pkg-config file finds the installed tree from where it lies, so that
  # the tree may be moved; off, it names the install directories as they
  # are, which pkgconf knows as the system's own where they are (a package
  # for /usr, whose files stay where dpkg puts them).
  option(PHOTONYM_RELOCATABLE_PC "The pkg-config file finds the installed tree from where it lies" ON)
endif()

# Linux builds use its no-replace rename; macOS and the BSDs have none, and
# this builds as for them.
option(PHOTONYM_NO_RENAMEAT2 "Build as for a system without renameat2" OFF)
