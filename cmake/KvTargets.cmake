# Shared target helpers. Every target links kv_common, so all of them compile with the
# same flags and definitions and can reuse one precompiled header.

# Tests take the programs' single-instance lock in their own runtime folder per build tree, so
# two checkouts testing at once never meet each other's programs.
string(MD5 _kv_tree_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_kv_tree_hash}" 0 12 _kv_tree_hash)
set(KV_TEST_RUNTIME_DIR "/tmp/kv-runtime-${_kv_tree_hash}")
file(MAKE_DIRECTORY "${KV_TEST_RUNTIME_DIR}")
file(CHMOD "${KV_TEST_RUNTIME_DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

add_library(kv_common INTERFACE)
target_link_libraries(kv_common INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::Xml)
target_compile_options(kv_common INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_compile_definitions(kv_common INTERFACE QT_USE_QSTRINGBUILDER)
target_include_directories(kv_common INTERFACE ${PROJECT_SOURCE_DIR})

# The precompiled header is built once and reused by every library, test and program.
# Off, several checkouts of the tree share ccache hits: the header's image holds the
# checkout's absolute paths, so a translation unit using it never hits across checkouts.
option(KV_PCH "Compile with the shared precompiled header" ON)
if(KV_PCH)
  add_library(kv_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(kv_pch PUBLIC kv_common)
  target_precompile_headers(kv_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/kv_pch.h)
endif()

function(kv_use_pch target)
  if(KV_PCH)
    target_precompile_headers(${target} REUSE_FROM kv_pch)
  endif()
endfunction()

# kv_library(name SOURCES ... [LIBS ...])
function(kv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC kv_common ${ARG_LIBS})
  kv_use_pch(${name})
endfunction()

# kv_test(name SOURCES ... [LIBS ...]): a QtTest executable registered with CTest, offscreen.
function(kv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kv_common Qt6::Test ${ARG_LIBS})
  kv_use_pch(${name})
  add_dependencies(${name} kv_app_data) # tests read the staged program folder
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "KV_STRICT_FIELDS=1;QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${KV_TEST_RUNTIME_DIR};KV_SOURCE_DIR=${PROJECT_SOURCE_DIR};KV_DATA_DIR=${PROJECT_SOURCE_DIR}/data;KV_APP_DIR=${CMAKE_BINARY_DIR}/app"
    TIMEOUT 300)
endfunction()

# kv_subsystem(<sub> [LIBS ...] [FORMS_LIBS ...] [TEST_LIBS ...] [RESOURCES <glob> ...])
# The two libraries and the tests of a subsystem folder, called from the folder's CMakeLists.txt:
#   kv_<sub>        its rules: every *.cpp of the folder (and RESOURCES), linked with LIBS;
#   kv_<sub>_forms  its windows: forms/*.cpp, among them the registration unit
#                   forms/<Sub>Module.cpp (the one *Module.cpp whose name, in lower case, is the
#                   folder's name without "_"), linked with kv_<sub> and FORMS_LIBS;
#   one QtTest per tests/tst_*.cpp, linked with kv_<sub>_forms and TEST_LIBS.
# The layer check (scripts/check_layers.py) keeps the rules from including the windows.
function(kv_subsystem sub)
  cmake_parse_arguments(ARG "" "" "LIBS;FORMS_LIBS;TEST_LIBS;RESOURCES" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "_" "" plain ${sub})
  file(GLOB rules CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB forms CONFIGURE_DEPENDS ${dir}/forms/*.cpp)
  set(registration "")
  foreach(source ${forms})
    get_filename_component(unit ${source} NAME)
    string(TOLOWER ${unit} lower)
    if(lower STREQUAL "${plain}module.cpp")
      set(registration ${source})
    endif()
  endforeach()
  if(NOT registration)
    message(FATAL_ERROR "${sub}: the registration unit (${sub}/forms/<Sub>Module.cpp) is missing")
  endif()
  set(resources "")
  foreach(pattern ${ARG_RESOURCES})
    file(GLOB matched CONFIGURE_DEPENDS ${dir}/${pattern})
    list(APPEND resources ${matched})
  endforeach()
  if(rules OR resources)
    kv_library(kv_${sub} SOURCES ${rules} ${resources} LIBS ${ARG_LIBS})
  else() # a folder whose windows come before its rules
    add_library(kv_${sub} INTERFACE)
    target_link_libraries(kv_${sub} INTERFACE kv_common ${ARG_LIBS})
  endif()

  kv_library(kv_${sub}_forms SOURCES ${forms} LIBS kv_${sub} ${ARG_FORMS_LIBS})

  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/tst_*.cpp)
  foreach(test_source ${tests})
    get_filename_component(test_name ${test_source} NAME_WE)
    kv_test(${test_name} SOURCES ${test_source} LIBS kv_${sub}_forms ${ARG_TEST_LIBS})
  endforeach()
endfunction()
