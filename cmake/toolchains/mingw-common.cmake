# Shared part of the mingw-w64 toolchain files. The including file sets
# ORX_MINGW_TRIPLE (i686-w64-mingw32 or x86_64-w64-mingw32) first.
#
# The -posix compilers carry the thread model that std::thread and std::mutex
# need. The runtime (libgcc, libstdc++, winpthread) is linked statically, so a
# built DLL or test program runs without runtime DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${ORX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ORX_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${ORX_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump of the target")

set(CMAKE_FIND_ROOT_PATH /usr/${ORX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
