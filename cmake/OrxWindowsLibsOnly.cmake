# The ORX_WINDOWS_LIBS_ONLY build: pcmsink (on WinMM), the machine id's
# hardware texts (sysinfoex_win) and their tests, cross-built with a mingw-w64
# toolchain file. GoogleTest is built from its sources with the same compiler.
# With an emulator (wine64 for the 64-bit toolchain) ctest runs the tests.
if(NOT WIN32)
  message(FATAL_ERROR "ORX_WINDOWS_LIBS_ONLY builds for Windows: configure with "
                      "-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-x86_64.cmake (or mingw-i686)")
endif()

find_package(Threads REQUIRED)

set(ORX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources (Debian: googletest)")
if(NOT EXISTS ${ORX_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${ORX_GTEST_SOURCE_DIR}")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Win32 threads inside GoogleTest itself; the code under test uses std::thread.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${ORX_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

enable_testing()
include(cmake/OrxTesting.cmake)

add_subdirectory(platform/lineroute)
add_subdirectory(platform/winport)
add_subdirectory(pcmsink)
add_subdirectory(launcher/machineid)

orx_finish_threaded_tests()
