# orx_add_test(<name> SOURCES ... [LIBS ...] [THREADED] [QT] [ENV k=v ...])
#
# One GoogleTest executable per call, run through CTest. THREADED marks the
# tests that the ThreadSanitizer pass builds and runs (target threaded_tests,
# CTest label "threaded"); QT runs them on the offscreen platform.
set_property(GLOBAL PROPERTY ORX_THREADED_TESTS "")

# Sanitizer options for every test of a sanitized build (and the programs the
# tests start, which inherit them), with the project's suppression files.
set(ORX_TEST_SANITIZER_ENV "")
if(ORX_SANITIZE MATCHES "address")
  list(APPEND ORX_TEST_SANITIZER_ENV
    # intercept_tls_get_addr=0: the runtime of GCC 12 takes a thread-local
    # block of a loaded library that starts 16 bytes into a page for one with
    # a pre-2.25 glibc header, reads the two words before it as its range,
    # and the leak check at exit then crashes scanning that range ("Tracer
    # caught signal 11"), in about one of a hundred runs of the program.
    # Without the interceptor those blocks are still scanned: they are heap
    # blocks reached from each thread's static TLS.
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    # Quiet about the suppressions it used: tests read the standard error of
    # the programs they start.
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0")
endif()
if(ORX_SANITIZE MATCHES "thread")
  list(APPEND ORX_TEST_SANITIZER_ENV
    "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${CMAKE_SOURCE_DIR}/scripts/tsan.supp")
endif()

function(orx_add_test name)
  cmake_parse_arguments(T "THREADED;QT" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set(env "ORX_BIN_DIR=${ORX_BIN_DIR}" "ORX_MEDIA_DIR=${ORX_MEDIA_DIR}" ${ORX_TEST_SANITIZER_ENV} ${T_ENV})
  if(T_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set(labels unit)
  if(T_THREADED)
    list(APPEND labels threaded)
    set_property(GLOBAL APPEND PROPERTY ORX_THREADED_TESTS ${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${labels}" TIMEOUT ${T_TIMEOUT})
endfunction()

function(orx_finish_threaded_tests)
  get_property(list GLOBAL PROPERTY ORX_THREADED_TESTS)
  add_custom_target(threaded_tests)
  if(list)
    add_dependencies(threaded_tests ${list})
  endif()
endfunction()
