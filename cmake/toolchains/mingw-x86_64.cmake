# 64-bit Windows with mingw-w64. Tests run under 64-bit Wine.
set(ORX_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

find_program(ORX_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(ORX_WINE64 NAMES wine64)
if(ORX_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORX_WINE64})
endif()
