# Shared target helpers. Every target links kv_common, so all of them compile with the
# same flags and definitions and can reuse one precompiled header.

add_library(kv_common INTERFACE)
target_link_libraries(kv_common INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport Qt6::Network Qt6::Xml)
target_compile_options(kv_common INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_compile_definitions(kv_common INTERFACE QT_USE_QSTRINGBUILDER)
target_include_directories(kv_common INTERFACE ${PROJECT_SOURCE_DIR})

# The precompiled header is built once and reused by every library, test and program.
add_library(kv_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
target_link_libraries(kv_pch PUBLIC kv_common)
target_precompile_headers(kv_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/kv_pch.h)

function(kv_use_pch target)
  target_precompile_headers(${target} REUSE_FROM kv_pch)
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
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=/tmp/kv-runtime;KV_SOURCE_DIR=${PROJECT_SOURCE_DIR};KV_DATA_DIR=${PROJECT_SOURCE_DIR}/data;KV_APP_DIR=${CMAKE_BINARY_DIR}/app"
    TIMEOUT 300)
endfunction()
