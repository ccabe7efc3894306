# Linux on another processor, cross-built with Debian's g++-<triple> (such as
# g++-s390x-linux-gnu or g++-i686-linux-gnu). The preset names the triple in
# PHOTONYM_CROSS_TRIPLE, and an emulator in CMAKE_CROSSCOMPILING_EMULATOR
# where this machine cannot run the programs itself.
if(NOT PHOTONYM_CROSS_TRIPLE)
  message(FATAL_ERROR "Set PHOTONYM_CROSS_TRIPLE to the target's GNU triple, such as s390x-linux-gnu")
endif()
# The toolchain file is read again for every check CMake compiles; those
# projects get the triple only if it is passed on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PHOTONYM_CROSS_TRIPLE)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${PHOTONYM_CROSS_TRIPLE}")
set(CMAKE_C_COMPILER ${PHOTONYM_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${PHOTONYM_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${PHOTONYM_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static programs: an emulator then needs no libraries of the target at run
# time, and a 32-bit x86 program finds no C library of the cross toolchain
# where a dynamic program would look for it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
