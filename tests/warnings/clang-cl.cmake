# clang-cl, the compiler with MSVC's command line, for 64-bit Windows; only
# configured (this machine has no Windows SDK to compile against), so no
# check of the compiler links a program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_CXX_COMPILER ${PHOTONYM_CLANG_CL})
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_LINKER ${PHOTONYM_LLD_LINK})
set(CMAKE_AR ${PHOTONYM_LLVM_LIB})
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PHOTONYM_CLANG_CL PHOTONYM_LLD_LINK PHOTONYM_LLVM_LIB)
