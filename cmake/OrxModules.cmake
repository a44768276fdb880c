# The editor modules: one registry, filled by orx_add_module, from which the
# build writes everything else that names the modules.
#
# orx_add_module(<Name> SOURCES ... [LIBS ...] [DEBUG_NAME <Name>d])
#
# Builds bin/modules/<Name>.so and registers it: the launcher loads the
# registered modules in the order of registration, and the integrity check
# accepts their files. DEBUG_NAME is the module the launcher asks for instead
# when the host reports a debug build.
#
# orx_write_module_list() runs once every module is registered and writes
# ${ORX_GENERATED_DIR}/orx/module_list.h (the launcher's list and the
# integrity check's scrambled file list) and, for tests that name the
# modules, ${ORX_GENERATED_DIR}/orxtest/registered_modules.h.

set(ORX_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set_property(GLOBAL PROPERTY ORX_MODULES "")
set_property(GLOBAL PROPERTY ORX_DEBUG_MODULES "")

function(orx_add_module name)
  cmake_parse_arguments(M "" "DEBUG_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${ORX_MODULE_DIR}
    AUTOMOC ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/modules/common)
  target_link_libraries(${name} PRIVATE modhost492 Qt5::Widgets ${M_LIBS})
  if(NOT M_DEBUG_NAME)
    set(M_DEBUG_NAME ${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY ORX_MODULES ${name})
  set_property(GLOBAL APPEND PROPERTY ORX_DEBUG_MODULES ${M_DEBUG_NAME})
endfunction()

# The key that the file list is XORed with; any bytes will do.
set(ORX_MODULE_LIST_KEY 0x5a 0xc3 0x17 0x8e 0x21 0xb4 0x6d)

# `out`: the bytes of `names` (each followed by a zero) XORed with the key,
# as C initialiser text.
function(_orx_scramble out names)
  list(LENGTH ORX_MODULE_LIST_KEY key_length)
  set(bytes "")
  set(index 0)
  foreach(name IN LISTS names)
    string(HEX "${name}" hex)
    string(LENGTH "${hex}" hex_length)
    set(codes "")
    if(hex_length GREATER 0)
      math(EXPR last "${hex_length} - 2")
      foreach(pos RANGE 0 ${last} 2)
        string(SUBSTRING "${hex}" ${pos} 2 pair)
        list(APPEND codes "0x${pair}")
      endforeach()
    endif()
    list(APPEND codes 0)  # the separator
    foreach(code IN LISTS codes)
      math(EXPR key_index "${index} % ${key_length}")
      list(GET ORX_MODULE_LIST_KEY ${key_index} key)
      math(EXPR byte "${code} ^ ${key}" OUTPUT_FORMAT HEXADECIMAL)
      list(APPEND bytes ${byte})
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
  list(JOIN bytes ", " text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(orx_write_module_list)
  get_property(modules GLOBAL PROPERTY ORX_MODULES)
  get_property(debug_modules GLOBAL PROPERTY ORX_DEBUG_MODULES)
  if(NOT modules)
    message(FATAL_ERROR "no editor module is registered (orx_add_module)")
  endif()

  set(entries "")
  set(files "")
  set(quoted_files "")
  foreach(name debug_name IN ZIP_LISTS modules debug_modules)
    string(APPEND entries "    {\"${name}.dll\", \"${debug_name}.dll\"},\n")
    list(APPEND files ${name}.so)
    if(NOT debug_name STREQUAL name)
      list(APPEND files ${debug_name}.so)
    endif()
  endforeach()
  foreach(file IN LISTS files)
    string(APPEND quoted_files "    \"${file}\",\n")
  endforeach()
  _orx_scramble(scrambled "${files}")
  list(JOIN ORX_MODULE_LIST_KEY ", " key)

  # file(CONFIGURE) rewrites a header only when its text changes.
  file(CONFIGURE OUTPUT ${ORX_GENERATED_DIR}/orx/module_list.h @ONLY CONTENT
"#pragma once
// Written by the build from the modules registered with orx_add_module
// (cmake/OrxModules.cmake). Do not edit.

#include <cstddef>

namespace orx::module_list {

// The host's name of each module (<Name>.dll), in load order, and the one to
// load instead when the host reports a debug build.
struct Entry {
    const char* name;
    const char* debugName;
};
inline constexpr Entry kModules[] = {
@entries@};

// The application's module files (<Name>.so), each followed by a zero,
// XORed byte by byte with kKey repeated.
inline constexpr unsigned char kKey[] = {@key@};
inline constexpr unsigned char kScrambledFiles[] = {@scrambled@};

}  // namespace orx::module_list
")

  file(CONFIGURE OUTPUT ${ORX_GENERATED_DIR}/orxtest/registered_modules.h @ONLY CONTENT
"#pragma once
// Written by the build from the modules registered with orx_add_module, for
// tests only: the program itself never holds these names as plain text.

namespace orxtest {

inline constexpr const char* kRegisteredModuleFiles[] = {
@quoted_files@};

}  // namespace orxtest
")
endfunction()
