# 32-bit Windows with mingw-w64 (the platform the libraries ship for).
# These build machines cannot run 32-bit code: this build is compiled and
# linked only.
set(ORX_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
