# Cross-building the Windows programs on Debian with mingw-w64 (g++-mingw-w64-x86-64-posix):
# the posix flavour of the compiler is the one with std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TALLY_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALLY_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALLY_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TALLY_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TALLY_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One .exe with nothing beside it: the C and C++ runtimes and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Debian's hardening flags are for ELF; the PE image gets its own (cmake/Windows.cmake).
set(TALLY_HARDENING OFF CACHE BOOL "Debian's hardening flags (ELF only)")
